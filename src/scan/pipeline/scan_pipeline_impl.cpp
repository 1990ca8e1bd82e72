// The calls of the scan engine object into the pipeline; see pipeline_seam.h. Every function
// of the header is defined here and nothing else, so a test can replace the whole file at
// link time.
#include "scan/pipeline/scan_pipeline.h"

#include "base/object/single_instance.h"
#include "scan/manager/control_state.h"
#include "scan/manager/jz_scan_mgr.h"
#include "scan/profile/setting_cfg.h"
#include "scan/results/scan_result_helper.h"
#include "update/update_front_calls.h"

namespace pipeline_seam {
namespace {

// The singleton of T, or null when it cannot be made (out of memory, or a teardown).
template <class T>
T* Existing() noexcept {
  try {
    return Base::single_instance<T>::instance();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

CJzScanMgr* ScanMgrInstance() { return Existing<CJzScanMgr>(); }
bool ScanMgrInit(CJzScanMgr* manager) { return manager->Init(); }
void ScanMgrUninit(CJzScanMgr* manager) { manager->Uninit(); }
void ScanMgrReloadEngines(CJzScanMgr* manager) { manager->ReloadEngines(); }
void ScanMgrSetSDKCallBack(ISDKMainCallback* callback) {
  if (CJzScanMgr* manager = Existing<CJzScanMgr>()) manager->SetSDKCallBack(callback);
}
IJzResult* ScanMgrSyncScanFile(CJzScanMgr* manager, const char* path) {
  return manager->SyncScanFile(path);
}
IJzResult* ScanMgrSyncScanMem(CJzScanMgr* manager, const void* buffer, unsigned length) {
  return manager->SyncScanMem(buffer, length);
}
IJzResult* ScanMgrSyncScan(CJzScanMgr* manager, IJzScanInfo* request) {
  return manager->SyncScan(request);
}
void ScanMgrASyncScanFile(CJzScanMgr* manager, const char* path, ResultDone done) {
  manager->ASyncScanFile(path, std::move(done));
}
void ScanMgrASyncScanMem(CJzScanMgr* manager, const void* buffer, unsigned length,
                         ResultDone done) {
  manager->ASyncScanMem(buffer, length, std::move(done));
}
void ScanMgrASyncScan(CJzScanMgr* manager, IJzScanInfo* request, ResultDone done) {
  manager->ASyncScan(request, std::move(done));
}

void ControlStateInit() {
  if (CControlState* state = Existing<CControlState>()) state->Init();
}
int ControlStateGetState() {
  CControlState* state = Existing<CControlState>();
  return state != nullptr ? state->GetState() : 0;
}
void ControlStateSetState(int value) {
  if (CControlState* state = Existing<CControlState>()) state->SetState(value);
}
void ControlStateSetSDKCallBack(ISDKMainCallback* callback) {
  if (CControlState* state = Existing<CControlState>()) state->SetSDKCallBack(callback);
}
void ControlStateAddObserver(CJzScanMgr* manager) {
  if (CControlState* state = Existing<CControlState>()) state->AddObserver(manager);
}
void ControlStateUninit() {
  if (CControlState* state = Existing<CControlState>()) state->Uninit();
}

bool UpdateManageInit(const std::string& identity_a, const std::string& identity_b) {
  return update_front_calls::Init(identity_a, identity_b);
}
const char* UpdateManageGetBasicVersion() { return update_front_calls::GetBasicVersion(); }
const char* UpdateManageGetEngineVersion() { return update_front_calls::GetEngineVersion(); }
void UpdateManageSetCallback(ISDKUpdateCallback* callback) {
  update_front_calls::SetCallback(callback);
}
void UpdateManageStart() { update_front_calls::Start(); }
void UpdateManageUninit() { update_front_calls::Uninit(); }

void LogScanResult(IJzResult* result) {
  if (CScanResultHelper* helper = Existing<CScanResultHelper>()) helper->LogResult(result);
}
void ResetSettingCfg() {
  if (CJzSettingCfg* profile = Existing<CJzSettingCfg>()) profile->Reset();
}

}  // namespace pipeline_seam
