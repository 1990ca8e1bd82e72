#include "scan_pipeline_double.h"

#include <algorithm>

#include "api/result/jz_result_impl.h"

namespace pipeline_double {
namespace {

Setup setup;
Record record;
int scan_mgr_object = 0;  // what the scan manager pointer points at

IJzResult* Scanned(const char* path) { return CreateJzResult(path, false, 0, "", ""); }

// The front objects as the setup makes them: none unless it names a maker.
class RecordedObjectFactory final : public IFrontObjectFactory {
 public:
  IJzHandleEx* NewHandleObject() override {
    return setup.make_handle != nullptr ? setup.make_handle() : nullptr;
  }
  IJZFileRecognition* NewFileRecognitionObject() override {
    return setup.make_recognition != nullptr ? setup.make_recognition() : nullptr;
  }
};

RecordedObjectFactory object_factory;

}  // namespace

void Record::Add(const std::string& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(call);
}
int Record::Count(const std::string& call) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}
std::vector<std::string> Record::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

void Record::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
  identity_a.clear();
  identity_b.clear();
  last_mem_length = 0;
  last_state = -1;
  update_callback = nullptr;
  control_state_sdk_callback = nullptr;
  scan_mgr_sdk_callback = nullptr;
}

Setup& TheSetup() { return setup; }
Record& TheRecord() { return record; }
void Reset() {
  setup = Setup();
  record.Clear();
  SetFrontObjectFactory(&object_factory);
}

}  // namespace pipeline_double

namespace pipeline_seam {

using pipeline_double::record;
using pipeline_double::setup;

CJzScanMgr* ScanMgrInstance() {
  record.Add("ScanMgrInstance");
  return setup.has_scan_mgr ? reinterpret_cast<CJzScanMgr*>(&pipeline_double::scan_mgr_object)
                            : nullptr;
}
bool ScanMgrInit(CJzScanMgr*) {
  record.Add("ScanMgrInit");
  if (setup.scan_mgr_init_answers.empty()) return true;
  bool answer = setup.scan_mgr_init_answers.front();
  setup.scan_mgr_init_answers.pop_front();
  return answer;
}
void ScanMgrUninit(CJzScanMgr*) {
  record.Add("ScanMgrUninit");
  if (setup.during_scan_mgr_uninit) setup.during_scan_mgr_uninit();
}
void ScanMgrReloadEngines(CJzScanMgr*) { record.Add("ScanMgrReloadEngines"); }
void ScanMgrSetSDKCallBack(ISDKMainCallback* callback) {
  record.Add("ScanMgrSetSDKCallBack");
  record.scan_mgr_sdk_callback = callback;
}
IJzResult* ScanMgrSyncScanFile(CJzScanMgr*, const char* path) {
  record.Add("ScanMgrSyncScanFile");
  return pipeline_double::Scanned(path);
}
IJzResult* ScanMgrSyncScanMem(CJzScanMgr*, const void*, unsigned length) {
  record.Add("ScanMgrSyncScanMem");
  record.last_mem_length = length;
  return pipeline_double::Scanned("mem");
}
IJzResult* ScanMgrSyncScan(CJzScanMgr*, IJzScanInfo*) {
  record.Add("ScanMgrSyncScan");
  return pipeline_double::Scanned("");
}
void ScanMgrASyncScanFile(CJzScanMgr*, const char* path, ResultDone done) {
  record.Add("ScanMgrASyncScanFile");
  done(pipeline_double::Scanned(path));
}
void ScanMgrASyncScanMem(CJzScanMgr*, const void*, unsigned length, ResultDone done) {
  record.Add("ScanMgrASyncScanMem");
  record.last_mem_length = length;
  done(pipeline_double::Scanned("mem"));
}
void ScanMgrASyncScan(CJzScanMgr*, IJzScanInfo*, ResultDone done) {
  record.Add("ScanMgrASyncScan");
  done(pipeline_double::Scanned(""));
}

void ControlStateInit() { record.Add("ControlStateInit"); }
int ControlStateGetState() { return setup.control_state; }
void ControlStateSetState(int state) {
  record.Add("ControlStateSetState");
  record.last_state = state;
}
void ControlStateSetSDKCallBack(ISDKMainCallback* callback) {
  record.Add("ControlStateSetSDKCallBack");
  record.control_state_sdk_callback = callback;
}
void ControlStateAddObserver(CJzScanMgr*) { record.Add("ControlStateAddObserver"); }
void ControlStateUninit() { record.Add("ControlStateUninit"); }

bool UpdateManageInit(const std::string& identity_a, const std::string& identity_b) {
  record.Add("UpdateManageInit");
  record.identity_a = identity_a;
  record.identity_b = identity_b;
  return setup.update_init;
}
const char* UpdateManageGetBasicVersion() { return setup.basic_version; }
const char* UpdateManageGetEngineVersion() { return setup.engine_version; }
void UpdateManageSetCallback(ISDKUpdateCallback* callback) {
  record.Add("UpdateManageSetCallback");
  record.update_callback = callback;
}
void UpdateManageStart() { record.Add("UpdateManageStart"); }
void UpdateManageUninit() { record.Add("UpdateManageUninit"); }

void LogScanResult(IJzResult*) { record.Add("LogScanResult"); }
void ResetSettingCfg() { record.Add("ResetSettingCfg"); }

}  // namespace pipeline_seam
