// What the front (the scan engine object, the pipeline share and the exported functions)
// needs of the rest of the library: the scan manager, the control state, the update
// manager, the result log and the engine profile.
#ifndef SCAN_PIPELINE_SCAN_PIPELINE_H_
#define SCAN_PIPELINE_SCAN_PIPELINE_H_

#include <functional>
#include <string>

#include "jzsdk/jzsdk.h"

class CJzScanMgr;  // the scan manager; only its pointer passes through here

// The front's one way into the pipeline. The library's own (CScanPipelineImpl) forwards
// each call to the singleton it names; the front's unit tests install a recording double
// through SetScanPipeline instead. The front's own objects (handling, file-type
// recognition) are not made here: the scan side cannot know them (IFrontObjectFactory).
// Every method names the call it stands for; none throws unless that call does.
class IScanPipeline {
 public:
  // A request's completion: called once with a result that it then owns.
  using ResultDone = std::function<void(IJzResult*)>;

  // --- Scan manager (`Base::single_instance<CJzScanMgr>`) ---

  // The scan manager singleton; null when it cannot be made (out of memory, or a teardown).
  virtual CJzScanMgr* ScanMgrInstance() = 0;
  // CJzScanMgr::Init, Uninit and ReloadEngines.
  virtual bool ScanMgrInit(CJzScanMgr* manager) = 0;
  virtual void ScanMgrUninit(CJzScanMgr* manager) = 0;
  virtual void ScanMgrReloadEngines(CJzScanMgr* manager) = 0;
  // CJzScanMgr::SetSDKCallBack on the singleton (event 2), when there is one.
  virtual void ScanMgrSetSDKCallBack(ISDKMainCallback* callback) = 0;
  // CJzScanMgr::SyncScanFile / SyncScanMem / SyncScan (request records).
  virtual IJzResult* ScanMgrSyncScanFile(CJzScanMgr* manager, const char* path) = 0;
  virtual IJzResult* ScanMgrSyncScanMem(CJzScanMgr* manager, const void* buffer,
                                        unsigned length) = 0;
  virtual IJzResult* ScanMgrSyncScan(CJzScanMgr* manager, IJzScanInfo* request) = 0;
  // CJzScanMgr::ASyncScanFile / ASyncScanMem / ASyncScan: `done` is called exactly once.
  virtual void ScanMgrASyncScanFile(CJzScanMgr* manager, const char* path, ResultDone done) = 0;
  virtual void ScanMgrASyncScanMem(CJzScanMgr* manager, const void* buffer, unsigned length,
                                   ResultDone done) = 0;
  virtual void ScanMgrASyncScan(CJzScanMgr* manager, IJzScanInfo* request, ResultDone done) = 0;

  // --- Control state (`Base::single_instance<CControlState>`) ---

  // CControlState::Init, GetState (0 when there is no control state), SetState,
  // SetSDKCallBack (event 1), AddObserver (the scan manager's observer part) and Uninit.
  virtual void ControlStateInit() = 0;
  virtual int ControlStateGetState() = 0;
  virtual void ControlStateSetState(int state) = 0;
  virtual void ControlStateSetSDKCallBack(ISDKMainCallback* callback) = 0;
  virtual void ControlStateAddObserver(CJzScanMgr* manager) = 0;
  virtual void ControlStateUninit() = 0;

  // --- Update manager (`Base::single_instance<CJzUpdateManage>`) ---

  // CJzUpdateManage::Init(identity a, identity b), GetBasicVersion, GetEngineVersion,
  // SetCallback, Start and Uninit. Uninit makes no manager when there is none.
  virtual bool UpdateManageInit(const std::string& identity_a, const std::string& identity_b) = 0;
  virtual const char* UpdateManageGetBasicVersion() = 0;
  virtual const char* UpdateManageGetEngineVersion() = 0;
  virtual void UpdateManageSetCallback(ISDKUpdateCallback* callback) = 0;
  virtual void UpdateManageStart() = 0;
  virtual void UpdateManageUninit() = 0;

  // --- Result log and engine profile ---

  // CScanResultHelper::LogResult.
  virtual void LogScanResult(IJzResult* result) = 0;
  // CJzSettingCfg::Reset on the profile singleton.
  virtual void ResetSettingCfg() = 0;

 protected:
  ~IScanPipeline() = default;  // never deleted through the interface
};

// The pipeline the front uses: the one last given to SetScanPipeline, else the library's
// own, which lives as long as the process. Safe for concurrent use.
IScanPipeline& ScanPipeline();
// Makes `pipeline` the one the front uses; null gives back the library's own. For tests:
// REQUIRES the front makes no pipeline call meanwhile (install before the first use, as a
// test's set-up does), and `pipeline` outlives its use.
void SetScanPipeline(IScanPipeline* pipeline);

#endif  // SCAN_PIPELINE_SCAN_PIPELINE_H_
