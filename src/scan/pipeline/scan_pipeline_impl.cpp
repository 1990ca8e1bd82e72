/*
 * Turns each pipeline call into one call on a process-wide singleton. The scan calls and the
 * manager's init, uninit and reload work on the pointer the caller passes in, normally the answer
 * of ScanMgrInstance. The other calls look their singleton up afresh each time, keep no pointer
 * between calls, and test it before use. A failed lookup therefore ends in a neutral answer or in
 * no action, and the caller gets no other sign of it.
 */
#include "scan/pipeline/scan_pipeline_impl.h"

#include <utility>

#include "base/object/single_instance.h"
#include "scan/manager/control_state.h"
#include "scan/manager/jz_scan_mgr.h"
#include "scan/profile/setting_cfg.h"
#include "scan/results/scan_result_helper.h"
#include "update/update_manage.h"

namespace {

// The singleton of T, or null when it cannot be made (out of memory, or a teardown).
template <class T>
T* Existing() noexcept {
  // Only the lookup is covered: what the forwarded method itself throws still reaches the front.
  try {
    return Base::single_instance<T>::instance();
  } catch (...) {
    // The function is noexcept, so an exception that got past this point would end the process
    // through std::terminate.
    return nullptr;
  }
}

}  // namespace

CJzScanMgr* CScanPipelineImpl::ScanMgrInstance() { return Existing<CJzScanMgr>(); }
// Like the other calls that take the manager for its own methods, this one uses the pointer
// without a test, so the caller must rule out a null from ScanMgrInstance first.
bool CScanPipelineImpl::ScanMgrInit(CJzScanMgr* manager) { return manager->Init(); }
void CScanPipelineImpl::ScanMgrUninit(CJzScanMgr* manager) { manager->Uninit(); }
void CScanPipelineImpl::ScanMgrReloadEngines(CJzScanMgr* manager) { manager->ReloadEngines(); }
void CScanPipelineImpl::ScanMgrSetSDKCallBack(ISDKMainCallback* callback) {
  if (CJzScanMgr* manager = Existing<CJzScanMgr>()) manager->SetSDKCallBack(callback);
}
IJzResult* CScanPipelineImpl::ScanMgrSyncScanFile(CJzScanMgr* manager, const char* path) {
  return manager->SyncScanFile(path);
}
IJzResult* CScanPipelineImpl::ScanMgrSyncScanMem(CJzScanMgr* manager, const void* buffer,
                                                 unsigned length) {
  return manager->SyncScanMem(buffer, length);
}
IJzResult* CScanPipelineImpl::ScanMgrSyncScan(CJzScanMgr* manager, IJzScanInfo* request) {
  return manager->SyncScan(request);
}
void CScanPipelineImpl::ScanMgrASyncScanFile(CJzScanMgr* manager, const char* path,
                                             ResultDone done) {
  // `done` is this function's own copy; moving it hands on the callable and what it captured
  // without copying them again, and it must not be used after this line.
  manager->ASyncScanFile(path, std::move(done));
}
void CScanPipelineImpl::ScanMgrASyncScanMem(CJzScanMgr* manager, const void* buffer,
                                            unsigned length, ResultDone done) {
  manager->ASyncScanMem(buffer, length, std::move(done));
}
void CScanPipelineImpl::ScanMgrASyncScan(CJzScanMgr* manager, IJzScanInfo* request,
                                         ResultDone done) {
  manager->ASyncScan(request, std::move(done));
}

void CScanPipelineImpl::ControlStateInit() {
  if (CControlState* state = Existing<CControlState>()) state->Init();
}
int CScanPipelineImpl::ControlStateGetState() {
  CControlState* state = Existing<CControlState>();
  return state != nullptr ? state->GetState() : 0;
}
void CScanPipelineImpl::ControlStateSetState(int value) {
  if (CControlState* state = Existing<CControlState>()) state->SetState(value);
}
void CScanPipelineImpl::ControlStateSetSDKCallBack(ISDKMainCallback* callback) {
  if (CControlState* state = Existing<CControlState>()) state->SetSDKCallBack(callback);
}
void CScanPipelineImpl::ControlStateAddObserver(CJzScanMgr* manager) {
  if (CControlState* state = Existing<CControlState>()) state->AddObserver(manager);
}
void CScanPipelineImpl::ControlStateUninit() {
  if (CControlState* state = Existing<CControlState>()) state->Uninit();
}

bool CScanPipelineImpl::UpdateManageInit(const std::string& identity_a,
                                         const std::string& identity_b) {
  CJzUpdateManage* manager = Existing<CJzUpdateManage>();
  // The && stops at a null manager, so false stands both for a missing manager and for an Init
  // that failed.
  return manager != nullptr && manager->Init(identity_a, identity_b);
}
const char* CScanPipelineImpl::UpdateManageGetBasicVersion() {
  CJzUpdateManage* manager = Existing<CJzUpdateManage>();
  // Null, not an empty text, when there is no manager: a caller must test it before building a
  // std::string from it.
  return manager != nullptr ? manager->GetBasicVersion() : nullptr;
}
const char* CScanPipelineImpl::UpdateManageGetEngineVersion() {
  CJzUpdateManage* manager = Existing<CJzUpdateManage>();
  return manager != nullptr ? manager->GetEngineVersion() : nullptr;
}
void CScanPipelineImpl::UpdateManageSetCallback(ISDKUpdateCallback* callback) {
  if (CJzUpdateManage* manager = Existing<CJzUpdateManage>()) manager->SetCallback(callback);
}
void CScanPipelineImpl::UpdateManageStart() {
  if (CJzUpdateManage* manager = Existing<CJzUpdateManage>()) manager->Start();
}
void CScanPipelineImpl::UpdateManageUninit() {
  // Never makes a manager: there is nothing to stop when none was made.
  if (CJzUpdateManage* manager = Base::single_instance<CJzUpdateManage>::existing())
    manager->Uninit();
}

void CScanPipelineImpl::LogScanResult(IJzResult* result) {
  // Without a helper the result simply goes unlogged, and the caller is not told.
  if (CScanResultHelper* helper = Existing<CScanResultHelper>()) helper->LogResult(result);
}
void CScanPipelineImpl::ResetSettingCfg() {
  if (CJzSettingCfg* profile = Existing<CJzSettingCfg>()) profile->Reset();
}
