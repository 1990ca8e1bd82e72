// Every call that the scan engine object makes into the rest of the library: the scan
// manager, the control state, the update manager, the result log and the engine profile.
// One file holds them all so that the front object's unit tests can replace the whole
// pipeline at link time. Each function names the call it stands for.
#ifndef SCAN_PIPELINE_SCAN_PIPELINE_H_
#define SCAN_PIPELINE_SCAN_PIPELINE_H_

#include <functional>
#include <string>

#include "jzsdk/jzsdk.h"

class CJzScanMgr;  // the scan manager; only its pointer passes through here

namespace pipeline_seam {

// A request's completion: called once with a result that it then owns.
using ResultDone = std::function<void(IJzResult*)>;

// --- Scan manager (`Base::single_instance<CJzScanMgr>`) ---

// The scan manager singleton; null when it cannot be made (out of memory, or a teardown).
CJzScanMgr* ScanMgrInstance();
// CJzScanMgr::Init, Uninit and ReloadEngines.
bool ScanMgrInit(CJzScanMgr* manager);
void ScanMgrUninit(CJzScanMgr* manager);
void ScanMgrReloadEngines(CJzScanMgr* manager);
// CJzScanMgr::SetSDKCallBack on the singleton (event 2), when there is one.
void ScanMgrSetSDKCallBack(ISDKMainCallback* callback);
// CJzScanMgr::SyncScanFile / SyncScanMem / SyncScan (request records).
IJzResult* ScanMgrSyncScanFile(CJzScanMgr* manager, const char* path);
IJzResult* ScanMgrSyncScanMem(CJzScanMgr* manager, const void* buffer, unsigned length);
IJzResult* ScanMgrSyncScan(CJzScanMgr* manager, IJzScanInfo* request);
// CJzScanMgr::ASyncScanFile / ASyncScanMem / ASyncScan: `done` is called exactly once.
void ScanMgrASyncScanFile(CJzScanMgr* manager, const char* path, ResultDone done);
void ScanMgrASyncScanMem(CJzScanMgr* manager, const void* buffer, unsigned length, ResultDone done);
void ScanMgrASyncScan(CJzScanMgr* manager, IJzScanInfo* request, ResultDone done);

// --- Control state (`Base::single_instance<CControlState>`) ---

// CControlState::Init, GetState (0 when there is no control state), SetState,
// SetSDKCallBack (event 1), AddObserver (the scan manager's observer part) and Uninit.
void ControlStateInit();
int ControlStateGetState();
void ControlStateSetState(int state);
void ControlStateSetSDKCallBack(ISDKMainCallback* callback);
void ControlStateAddObserver(CJzScanMgr* manager);
void ControlStateUninit();

// --- Update manager (`Base::single_instance<CJzUpdateManage>`) ---

// CJzUpdateManage::Init(identity a, identity b), GetBasicVersion, GetEngineVersion,
// SetCallback, Start and Uninit, as update_front_calls answers them.
bool UpdateManageInit(const std::string& identity_a, const std::string& identity_b);
const char* UpdateManageGetBasicVersion();
const char* UpdateManageGetEngineVersion();
void UpdateManageSetCallback(ISDKUpdateCallback* callback);
void UpdateManageStart();
void UpdateManageUninit();

// --- Result log and engine profile ---

// CScanResultHelper::LogResult.
void LogScanResult(IJzResult* result);
// CJzSettingCfg::Reset on the profile singleton.
void ResetSettingCfg();

}  // namespace pipeline_seam

#endif  // SCAN_PIPELINE_SCAN_PIPELINE_H_
