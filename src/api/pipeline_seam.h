// The calls that the scan engine object and the exported functions make into parts of the
// library that do not exist yet: the scan manager, the control state, the update manager,
// the result log, the engine profile, and the handling and file-type recognition objects.
// Each function names the call it stands for and answers, until that part is built, as
// stated here; then its body becomes that call. Nothing here pretends to scan: without a
// scan manager the scan engine object never becomes initialised, so every scan is answered
// with "Initialization failure" (status 2).
#ifndef API_PIPELINE_SEAM_H_
#define API_PIPELINE_SEAM_H_

#include <functional>
#include <string>

#include "jzsdk/jzsdk.h"

class CJzScanMgr;  // the scan manager; only its pointer passes through here
class IJzHandleEx;
class IJZFileRecognition;

namespace pipeline_seam {

// A request's completion: called once with a result that it then owns.
using ResultDone = std::function<void(IJzResult*)>;

// --- Scan manager (`Base::single_instance<CJzScanMgr>`) ---

// The scan manager singleton: null, there is none yet, so the scan engine's Init answers 2
// and none of the scan manager calls below is reached.
CJzScanMgr* ScanMgrInstance();
// CJzScanMgr::Init: false.
bool ScanMgrInit(CJzScanMgr* manager);
// CJzScanMgr::Uninit: nothing.
void ScanMgrUninit(CJzScanMgr* manager);
// CJzScanMgr::ReloadEngines: nothing.
void ScanMgrReloadEngines(CJzScanMgr* manager);
// CJzScanMgr::SetSDKCallBack on the singleton (event 2): nothing.
void ScanMgrSetSDKCallBack(ISDKMainCallback* callback);
// CJzScanMgr::SyncScanFile / SyncScanMem / SyncScan (process requests): the
// initialisation-failure result (status 2) for the path ("mem" for a buffer, "" for a
// process), or null when memory runs out.
IJzResult* ScanMgrSyncScanFile(CJzScanMgr* manager, const char* path);
IJzResult* ScanMgrSyncScanMem(CJzScanMgr* manager, const void* buffer, unsigned length);
IJzResult* ScanMgrSyncScan(CJzScanMgr* manager, IJzScanInfo* request);
// CJzScanMgr::ASyncScanFile / ASyncScanMem / ASyncScan (process requests): `done` gets the
// same result as the synchronous twin, at once.
void ScanMgrASyncScanFile(CJzScanMgr* manager, const char* path, ResultDone done);
void ScanMgrASyncScanMem(CJzScanMgr* manager, const void* buffer, unsigned length, ResultDone done);
void ScanMgrASyncScan(CJzScanMgr* manager, IJzScanInfo* request, ResultDone done);

// --- Control state (`Base::single_instance<CControlState>`) ---

// CControlState::Init: succeeds; there is no cloud query client yet.
void ControlStateInit();
// CControlState::GetState: 0, scanning is never stopped.
int ControlStateGetState();
// CControlState::SetState, SetSDKCallBack (event 1), AddObserver (the scan manager's
// observer part) and Uninit: nothing.
void ControlStateSetState(int state);
void ControlStateSetSDKCallBack(ISDKMainCallback* callback);
void ControlStateAddObserver(CJzScanMgr* manager);
void ControlStateUninit();

// --- Update manager (`Base::single_instance<CJzUpdateManage>`) ---

// CJzUpdateManage::Init(identity a, identity b): false, so no version properties are
// stored, no update callback is registered and nothing is started.
bool UpdateManageInit(const std::string& identity_a, const std::string& identity_b);
// CJzUpdateManage::GetBasicVersion / GetEngineVersion: null.
const char* UpdateManageGetBasicVersion();
const char* UpdateManageGetEngineVersion();
// CJzUpdateManage::SetCallback, Start and Uninit: nothing.
void UpdateManageSetCallback(ISDKUpdateCallback* callback);
void UpdateManageStart();
void UpdateManageUninit();

// --- Result log and engine profile ---

// CScanResultHelper::LogResult: nothing.
void LogScanResult(IJzResult* result);
// CJzSettingCfg::Reset on the profile singleton: nothing.
void ResetSettingCfg();

// --- Handling and file-type recognition objects ---

// A new handling object / recognition object: null, as when its allocation fails, so
// GetInstance leaves the kind absent (answering 0) and CreateInstance answers 1.
IJzHandleEx* NewHandleObject();
IJZFileRecognition* NewFileRecognitionObject();

}  // namespace pipeline_seam

#endif  // API_PIPELINE_SEAM_H_
