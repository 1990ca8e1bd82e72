#include "cloud/cloud_query_client.h"

#include <chrono>
#include <cwchar>
#include <string>

#include "base/config/conf_helper.h"
#include "base/config/config_keys.h"
#include "base/loader/module_object.h"
#include "base/object/single_instance.h"
#include "cloud/check_task.h"
#include "cloud/cloud_query_addr.h"
#include "cloud/cloud_service_objects.h"
#include "cloud/mid_provider.h"
#include "hullapi/hullapi_string.h"
#include "nrx_base.h"

namespace {

constexpr int32_t kDefaultCheckInterval = 20;  // seconds
// Bit 31 alone.
constexpr int32_t kOptionFlag = static_cast<int32_t>(0x80000000u);
// The MD5 digest of a fixed sample, which every probe asks about.
constexpr uint8_t kProbeDigest[16] = {0xfc, 0xc6, 0x79, 0x3b, 0xb8, 0x6c, 0xf6, 0x9d,
                                      0x29, 0xa8, 0xd9, 0x5b, 0xe0, 0xe8, 0xaf, 0x9f};

const CJzConfHelper* Conf() { return Base::single_instance<CJzConfHelper>::instance(); }

// A decimal text's leading number: sign, blanks before it skipped, 0 without digits.
int64_t DecimalValue(const std::wstring& text) { return wcstoll(text.c_str(), nullptr, 10); }

// Options 1 to 9 of the service set-up, in their order; the setters' answers are not looked at.
void WriteServiceOptions(IASBundleBase* options) {
  const CJzConfHelper* conf = Conf();
  const std::wstring asset_id = conf != nullptr ? conf->GetAssetId() : L"0";
  const std::wstring asset_oid = conf != nullptr ? conf->GetAssetOid() : L"0";
  std::wstring machine_id;
  if (CMidProvider* provider = Base::single_instance<CMidProvider>::instance())
    machine_id = provider->GetMachineId();
  const std::string machine_id_utf8 = WToUtf8(machine_id.c_str());
  options->SetString("CS.PRODUCT", "Tarnwick");
  options->SetString("CS.COMBO", "Tarnwick");
  options->SetInt32("CS.OPTION_FLAG", kOptionFlag);
  options->SetInt64("CS.ASSET_ID", DecimalValue(asset_id));
  options->SetInt64("CS.ASSET_OID", DecimalValue(asset_oid));
  options->SetString("CS.CLIENT_ID", machine_id_utf8.c_str());
  options->SetString("CS.MID", machine_id_utf8.c_str());
  options->SetInt32("CS.SKIP_FILLFILEINFO", 1);
  int32_t offline_count = 0;
  if (conf != nullptr && conf->GetIntValue(config_keys::kCheckCqOnlineCount, offline_count) &&
      offline_count != 0) {
    options->SetInt32("CS.OPTION_FAILD_COUNT_ENTER_OFFLINE", offline_count);
  }
}

// The configured interval; 0, a negative value or no configuration give the default, so a
// check never waits a negative time.
int32_t CheckInterval() {
  const CJzConfHelper* conf = Conf();
  int32_t interval = 0;
  if (conf == nullptr || !conf->GetIntValue(config_keys::kCheckCqOnlineInterval, interval) ||
      interval <= 0) {
    return kDefaultCheckInterval;
  }
  return interval;
}

}  // namespace

bool CCloudQueryClient::Init() {
  if (initialised_) return true;
  std::lock_guard<std::recursive_mutex> guard(setup_lock_);
  if (!initialised_) {
    stop_ = false;
    const CJzConfHelper* conf = Conf();
    initialised_ = conf != nullptr && conf->IsCloudQueryEnabled() ? InitCloudService() : true;
  }
  return initialised_;
}

bool CCloudQueryClient::InitCloudService() {
  _nrx_smart_ptr_t<ICloudServiceOptions> options = CreateCloudServiceOptions();
  if (!options) return false;
  NrxBase::CModuleObject base(NRX_MODULE_BASE);
  _nrx_smart_ptr_t<IThreadPool> pool;
  base.CreateInstance(pool);
  check_pool_ = pool;
  if (check_pool_) check_pool_->Start(1);
  WriteServiceOptions(options.Get());
  service_ = CreateCloudQueryService(options.Get());
  if (service_) SetAddress(service_.Get());
  check_interval_ = CheckInterval();
  return true;
}

void CCloudQueryClient::SetAddress(ICloudQueryService* service) {
  std::wstring address = cloud::kBuiltInCloudQueryAddr;
  std::wstring configured;
  const CJzConfHelper* conf = Conf();
  if (conf != nullptr && conf->GetPrivateCloudQueryAddr(configured) && !configured.empty())
    address = configured;
  service->SetOption("CS.CLOUDQUERY_ADDR", WToUtf8(address.c_str()).c_str());
  NrxBase::CModuleObject base(NRX_MODULE_BASE);
  if (!base) return;
  _nrx_smart_ptr_t<ISpecialValue> special(base);
  const wchar_t* config_dir = special ? special->GetConfigDir() : nullptr;
  // Without a folder there is no certificate path to give.
  if (config_dir == nullptr) return;
  const std::wstring path = std::wstring(config_dir) + L"cloudquery.cfg.yaml";
  service->SetOption("CS.CLOUDQUERY_CERT_FILEPATH", WToUtf8(path.c_str()).c_str());
}

bool CCloudQueryClient::PostCheckTask() {
  // A check holds a plain pointer to its client, so it may run only on the check pool,
  // whose Stop outlasts every running task: a pool that does not run gets nothing.
  if (!check_pool_ || check_pool_->GetState() != 1) return true;
  _nrx_smart_ptr_t<ITask> task;
  if (NrxSucceeded(static_cast<uint32_t>(MakeObject<CCheckTask>(task, this))))
    check_pool_->Post(task.Get());
  return true;
}

bool CCloudQueryClient::CheckOnline() {
  if (!service_) return true;
  std::unique_lock<std::mutex> lock(check_mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(check_interval_);
  check_condition_.wait_until(lock, deadline, [this] { return stop_.load(); });
  if (stop_) return true;
  _nrx_smart_ptr_t<ICloudServiceOptions> probe = CreateCloudServiceOptions();
  if (probe) {
    IASBundleBase* options = probe.Get();
    options->SetBinary("CS.MD5", kProbeDigest, sizeof kProbeDigest);
    options->SetInt32("CS.IS_PE", 1);
    service_->Query(probe.Get());
  }
  PostCheckTask();
  return true;
}

bool CCloudQueryClient::Uninit() {
  std::lock_guard<std::recursive_mutex> guard(setup_lock_);
  initialised_ = false;
  stop_ = true;
  {
    // Waits for a probe that runs; a check that waits sees the flag or is woken.
    std::lock_guard<std::mutex> check(check_mutex_);
    check_condition_.notify_all();
  }
  if (check_pool_) {
    check_pool_->Stop();
    check_pool_ = nullptr;
  }
  service_ = nullptr;
  return true;
}
