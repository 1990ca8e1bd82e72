// The answers of the parts not built yet; see pipeline_seam.h. Every function of the header
// is defined here and nothing else, so a test can replace the whole file at link time.
#include "api/pipeline_seam.h"

#include "api/jz_result_impl.h"

namespace pipeline_seam {
namespace {

IJzResult* InitFailure(const char* path) {
  return CreateJzResult(path, false, JZ_STATUS_INIT_FAILURE, "", "");
}

}  // namespace

CJzScanMgr* ScanMgrInstance() { return nullptr; }
bool ScanMgrInit(CJzScanMgr*) { return false; }
void ScanMgrUninit(CJzScanMgr*) {}
void ScanMgrReloadEngines(CJzScanMgr*) {}
void ScanMgrSetSDKCallBack(ISDKMainCallback*) {}
IJzResult* ScanMgrSyncScanFile(CJzScanMgr*, const char* path) { return InitFailure(path); }
IJzResult* ScanMgrSyncScanMem(CJzScanMgr*, const void*, unsigned) { return InitFailure("mem"); }
IJzResult* ScanMgrSyncScan(CJzScanMgr*, IJzScanInfo*) { return InitFailure(""); }
void ScanMgrASyncScanFile(CJzScanMgr*, const char* path, ResultDone done) {
  done(InitFailure(path));
}
void ScanMgrASyncScanMem(CJzScanMgr*, const void*, unsigned, ResultDone done) {
  done(InitFailure("mem"));
}
void ScanMgrASyncScan(CJzScanMgr*, IJzScanInfo*, ResultDone done) { done(InitFailure("")); }

void ControlStateInit() {}
int ControlStateGetState() { return 0; }
void ControlStateSetState(int) {}
void ControlStateSetSDKCallBack(ISDKMainCallback*) {}
void ControlStateAddObserver(CJzScanMgr*) {}
void ControlStateUninit() {}

bool UpdateManageInit(const std::string&, const std::string&) { return false; }
const char* UpdateManageGetBasicVersion() { return nullptr; }
const char* UpdateManageGetEngineVersion() { return nullptr; }
void UpdateManageSetCallback(ISDKUpdateCallback*) {}
void UpdateManageStart() {}
void UpdateManageUninit() {}

void LogScanResult(IJzResult*) {}
void ResetSettingCfg() {}

IJzHandleEx* NewHandleObject() { return nullptr; }
IJZFileRecognition* NewFileRecognitionObject() { return nullptr; }

}  // namespace pipeline_seam
