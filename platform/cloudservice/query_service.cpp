/*
 * Answers cloud queries by probing the endpoint last stored through SetOption, and turns the run
 * of failures into an online or offline state. Init sets the failure limit; Query reports each
 * outcome to CountQuery and the journal. query_mutex_ is held for a whole query, but mutex_ only
 * around the shared fields, so SetOption need not wait for a running probe.
 */
#include "query_service.h"

#include <vector>

#include "journal.h"
#include "reachability_probe.h"
#include "service_options.h"

namespace cloudservice {

namespace {

// The option object's journal text; a foreign one shows as "?".
std::string OptionsText(ICloudServiceOptions* options) {
  if (options == nullptr) return "(null)";
  ServiceOptions* own = dynamic_cast<ServiceOptions*>(options);
  return own != nullptr ? own->JournalText() : "?";
}

}  // namespace

QueryService::QueryService() : settings_(ReadServiceSettings()) {}

void QueryService::Journal(const std::string& line) {
  engines::AppendJournalLine(settings_.journal_path, line);
}

HRESULT QueryService::Init(ICloudServiceOptions* options) {
  const bool fails = InitFails();
  Journal("Init " + OptionsText(options) + (fails ? " => failed" : " => ok"));
  if (fails) return NRX_E_FAIL;
  int32_t count = 3;
  if (options != nullptr) {
    IASBundleBase* bag = options;
    // Put back to 3 so that the default does not depend on what a failed GetInt32 leaves in count.
    if (bag->GetInt32("CS.OPTION_FAILD_COUNT_ENTER_OFFLINE", &count) != NRX_S_OK) count = 3;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  offline_count_ = count;
  return NRX_S_OK;
}

HRESULT QueryService::SetOption(const char* key, const char* value) {
  if (key == nullptr || value == nullptr) return NRX_E_INVALIDARG;
  Journal(std::string("SetOption ") + key + "=" + value);
  std::lock_guard<std::mutex> guard(mutex_);
  options_[key] = value;
  return NRX_S_OK;
}

HRESULT QueryService::Query(ICloudServiceOptions* options) {
  std::lock_guard<std::mutex> one_at_a_time(query_mutex_);
  std::string digest;
  if (options != nullptr) {
    IASBundleBase* bag = options;
    uint32_t length = 0;
    // The call without a buffer asks for the size first; a missing or empty digest is no error,
    // and the probe then gets an empty text.
    if (bag->GetBinary("CS.MD5", nullptr, &length) == NRX_S_BUFFER_TOO_SMALL && length > 0) {
      std::vector<char> bytes(length);
      if (bag->GetBinary("CS.MD5", bytes.data(), &length) == NRX_S_OK)
        digest.assign(bytes.data(), length);
    }
  }
  std::string endpoint;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    auto address = options_.find("CS.CLOUDQUERY_ADDR");
    if (address != options_.end()) endpoint = address->second;
  }
  const bool answered =
      !endpoint.empty() && ProbeEndpoint(endpoint, HexText(digest), settings_.timeout_ms);
  bool offline = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    failures_in_a_row_ = answered ? 0 : failures_in_a_row_ + 1;
    // With a limit of 3, the second failure in a row still counts as online (2 < 3) and the third
    // as offline.
    offline = offline_count_ >= 1 && failures_in_a_row_ >= offline_count_;
  }
  CountQuery(answered, offline);
  Journal("Query " + OptionsText(options) + (answered ? " => ok" : " => failed") +
          (offline ? " offline" : " online"));
  return answered ? NRX_S_OK : NRX_E_FAIL;
}

}  // namespace cloudservice
