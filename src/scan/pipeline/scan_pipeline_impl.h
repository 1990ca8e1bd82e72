// The library's own scan pipeline, as the front reaches it.
#ifndef SCAN_PIPELINE_SCAN_PIPELINE_IMPL_H_
#define SCAN_PIPELINE_SCAN_PIPELINE_IMPL_H_

#include <string>

#include "scan/pipeline/scan_pipeline.h"

// Forwards every call of IScanPipeline to the singleton it names (see there). A singleton
// that cannot be made (out of memory, or a teardown) takes no call: ScanMgrInstance answers
// null, ControlStateGetState 0, UpdateManageInit false, the version queries null, and the
// other calls on it do nothing. Holds no state; safe for concurrent use as far as the
// singletons are.
class CScanPipelineImpl final : public IScanPipeline {
 public:
  CJzScanMgr* ScanMgrInstance() override;
  bool ScanMgrInit(CJzScanMgr* manager) override;
  void ScanMgrUninit(CJzScanMgr* manager) override;
  void ScanMgrReloadEngines(CJzScanMgr* manager) override;
  void ScanMgrSetSDKCallBack(ISDKMainCallback* callback) override;
  IJzResult* ScanMgrSyncScanFile(CJzScanMgr* manager, const char* path) override;
  IJzResult* ScanMgrSyncScanMem(CJzScanMgr* manager, const void* buffer, unsigned length) override;
  IJzResult* ScanMgrSyncScan(CJzScanMgr* manager, IJzScanInfo* request) override;
  void ScanMgrASyncScanFile(CJzScanMgr* manager, const char* path, ResultDone done) override;
  void ScanMgrASyncScanMem(CJzScanMgr* manager, const void* buffer, unsigned length,
                           ResultDone done) override;
  void ScanMgrASyncScan(CJzScanMgr* manager, IJzScanInfo* request, ResultDone done) override;

  void ControlStateInit() override;
  int ControlStateGetState() override;
  void ControlStateSetState(int state) override;
  void ControlStateSetSDKCallBack(ISDKMainCallback* callback) override;
  void ControlStateAddObserver(CJzScanMgr* manager) override;
  void ControlStateUninit() override;

  bool UpdateManageInit(const std::string& identity_a, const std::string& identity_b) override;
  const char* UpdateManageGetBasicVersion() override;
  const char* UpdateManageGetEngineVersion() override;
  void UpdateManageSetCallback(ISDKUpdateCallback* callback) override;
  void UpdateManageStart() override;
  void UpdateManageUninit() override;

  void LogScanResult(IJzResult* result) override;
  void ResetSettingCfg() override;
};

#endif  // SCAN_PIPELINE_SCAN_PIPELINE_IMPL_H_
