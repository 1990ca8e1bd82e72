// The stand-in cloud query service: keeps what Init and SetOption give it, and answers
// each Query with a reachability probe of "CS.CLOUDQUERY_ADDR".
#ifndef PLATFORM_CLOUDSERVICE_QUERY_SERVICE_H_
#define PLATFORM_CLOUDSERVICE_QUERY_SERVICE_H_

#include <map>
#include <mutex>
#include <string>

#include "nrx_cloud.h"
#include "service_settings.h"
#include "standin_object.h"

namespace cloudservice {

// Goes offline after "CS.OPTION_FAILD_COUNT_ENTER_OFFLINE" failed queries in a row (3 when
// not given; a count below 1 never does) and back online at the next success. Every call
// is journalled with its values. Safe for concurrent use; queries run one at a time.
class QueryService final : public standin::Object<ICloudQueryService, IID_ICloudQueryService> {
 public:
  QueryService();

  // Fails while the test switch for Init is set.
  HRESULT Init(ICloudServiceOptions* options) override;
  // NRX_S_OK when the endpoint answered the probe of "CS.MD5"; NRX_E_FAIL otherwise.
  HRESULT Query(ICloudServiceOptions* options) override;
  void Reserved1() override {}
  void Reserved2() override {}
  HRESULT SetOption(const char* key, const char* value) override;

 private:
  void Journal(const std::string& line);

  const ServiceSettings settings_;
  std::mutex mutex_;
  std::map<std::string, std::string> options_;  // SetOption's keys and values
  int offline_count_ = 3;
  int failures_in_a_row_ = 0;
  std::mutex query_mutex_;
};

// Test hooks' state, shared by every service of the module.
void CountQuery(bool answered, bool offline);
bool InitFails();

}  // namespace cloudservice

#endif  // PLATFORM_CLOUDSERVICE_QUERY_SERVICE_H_
