#include "api/scan_pipeline_share.h"

#include <algorithm>

#include "api/jz_scan_engine_impl.h"
#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"
#include "hullapi/hullapi_string.h"

CScanPipelineShare& CScanPipelineShare::Instance() {
  static CScanPipelineShare share;
  return share;
}

std::unique_lock<std::mutex> CScanPipelineShare::Lock() {
  return std::unique_lock<std::mutex>(lifecycle_mutex_);
}

void CScanPipelineShare::LoadConfiguration(const char* config) {
  if (!users_.empty()) return;
  started_ = true;
  // Not tested: without a readable configuration no engine is wanted and the scan
  // manager's Init fails.
  if (CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance())
    settings->Load(config);
}

CJzScanMgr* CScanPipelineShare::Start() {
  if (scan_mgr_running_) return scan_mgr_;
  started_ = true;
  if (!control_state_up_) {
    ScanPipeline().ControlStateInit();
    control_state_up_ = true;
  }
  if (scan_mgr_ == nullptr) scan_mgr_ = ScanPipeline().ScanMgrInstance();
  if (scan_mgr_ == nullptr || !ScanPipeline().ScanMgrInit(scan_mgr_)) return nullptr;
  scan_mgr_running_ = true;
  ScanPipeline().ControlStateAddObserver(scan_mgr_);

  const CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
  const std::wstring identity_a = settings != nullptr ? settings->GetIdentityA() : L"";
  const std::wstring identity_b = settings != nullptr ? settings->GetIdentityB() : L"";
  if (ScanPipeline().UpdateManageInit(WToUtf8(identity_a.c_str()), WToUtf8(identity_b.c_str()))) {
    update_running_ = true;
    ScanPipeline().UpdateManageSetCallback(this);
    ScanPipeline().UpdateManageStart();
  }
  return scan_mgr_;
}

void CScanPipelineShare::AddUser(CJzScanEngineImpl* user) {
  std::lock_guard<std::mutex> lock(update_mutex_);
  users_.push_back(user);
}

bool CScanPipelineShare::RemoveUser(CJzScanEngineImpl* user) {
  {
    std::lock_guard<std::mutex> lock(update_mutex_);
    users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
  }
  if (!users_.empty() || !started_) return false;
  Stop();
  return true;
}

void CScanPipelineShare::Stop() {
  if (control_state_up_) ScanPipeline().ControlStateUninit();
  {
    // An update waiting here finds no scan manager afterwards.
    std::lock_guard<std::mutex> lock(update_mutex_);
    if (scan_mgr_ != nullptr) ScanPipeline().ScanMgrUninit(scan_mgr_);
    scan_mgr_ = nullptr;
  }
  // Not under update_mutex_: stopping the update manager waits for its threads, which may
  // be waiting in OnUpdate.
  ScanPipeline().UpdateManageUninit();
  ScanPipeline().ResetSettingCfg();
  if (CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance())
    settings->Release();
  started_ = false;
  control_state_up_ = false;
  scan_mgr_running_ = false;
  update_running_ = false;
}

bool CScanPipelineShare::OnUpdate(int module) {
  try {
    std::lock_guard<std::mutex> lock(update_mutex_);
    if (users_.empty() || scan_mgr_ == nullptr) return false;
    return users_.front()->OnUpdate(module);
  } catch (...) {
    return false;
  }
}
