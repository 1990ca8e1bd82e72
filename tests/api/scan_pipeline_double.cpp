/*
 * Stands in for the scan pipeline and the front object factory, so that engine tests run without
 * real scanning. A single static object implements both interfaces: it takes its answers from a
 * Setup and notes pipeline calls and their arguments in a Record. Tests call Reset() first, which
 * restores both and installs the object, then adjust TheSetup(), drive the engine and read
 * TheRecord(). The list of calls is guarded by a mutex, because engine threads may add to it while
 * a test reads it.
 */
#include "scan_pipeline_double.h"

#include <algorithm>

#include "api/front_object_factory.h"
#include "api/result/jz_result_impl.h"
#include "scan/pipeline/scan_pipeline.h"

namespace pipeline_double {
namespace {

// Makes a new result for each scan that echoes the path, with status 0 and no detection. Whoever
// receives it has to release it.
IJzResult* Scanned(const char* path) { return CreateJzResult(path, false, 0, "", ""); }

// Records every call of the pipeline and of the front object factory, and answers as its
// setup says. The scan manager it hands out is an address to pass back, never a manager.
class ScanPipelineDouble final : public IScanPipeline, public IFrontObjectFactory {
 public:
  CJzScanMgr* ScanMgrInstance() override {
    record_.Add("ScanMgrInstance");
    // The address of a plain int serves as the manager. It may only be compared or passed back,
    // since using it as a real manager would read memory that holds none.
    return setup_.has_scan_mgr ? reinterpret_cast<CJzScanMgr*>(&scan_mgr_object_) : nullptr;
  }
  bool ScanMgrInit(CJzScanMgr*) override {
    record_.Add("ScanMgrInit");
    // Queued answers are used up one by one, and after that each start succeeds. With {false} the
    // first call fails and the second works.
    if (setup_.scan_mgr_init_answers.empty()) return true;
    bool answer = setup_.scan_mgr_init_answers.front();
    setup_.scan_mgr_init_answers.pop_front();
    return answer;
  }
  void ScanMgrUninit(CJzScanMgr*) override {
    record_.Add("ScanMgrUninit");
    // Runs after the call was noted and on the thread that is stopping the pipeline. Add has
    // already let go of its lock, so the hook may cause further recorded calls, even from another
    // thread.
    if (setup_.during_scan_mgr_uninit) setup_.during_scan_mgr_uninit();
  }
  void ScanMgrReloadEngines(CJzScanMgr*) override { record_.Add("ScanMgrReloadEngines"); }
  void ScanMgrSetSDKCallBack(ISDKMainCallback* callback) override {
    record_.Add("ScanMgrSetSDKCallBack");
    record_.scan_mgr_sdk_callback = callback;
  }
  IJzResult* ScanMgrSyncScanFile(CJzScanMgr*, const char* path) override {
    record_.Add("ScanMgrSyncScanFile");
    return Scanned(path);
  }
  IJzResult* ScanMgrSyncScanMem(CJzScanMgr*, const void*, unsigned length) override {
    record_.Add("ScanMgrSyncScanMem");
    record_.last_mem_length = length;
    return Scanned("mem");
  }
  IJzResult* ScanMgrSyncScan(CJzScanMgr*, IJzScanInfo*) override {
    record_.Add("ScanMgrSyncScan");
    return Scanned("");
  }
  void ScanMgrASyncScanFile(CJzScanMgr*, const char* path, ResultDone done) override {
    record_.Add("ScanMgrASyncScanFile");
    // The answer is delivered before this call returns and on the calling thread, so the double
    // needs no worker of its own.
    done(Scanned(path));
  }
  void ScanMgrASyncScanMem(CJzScanMgr*, const void*, unsigned length, ResultDone done) override {
    record_.Add("ScanMgrASyncScanMem");
    record_.last_mem_length = length;
    done(Scanned("mem"));
  }
  void ScanMgrASyncScan(CJzScanMgr*, IJzScanInfo*, ResultDone done) override {
    record_.Add("ScanMgrASyncScan");
    done(Scanned(""));
  }

  void ControlStateInit() override { record_.Add("ControlStateInit"); }
  // Not recorded, so state queries do not show up in the call lists that tests compare.
  int ControlStateGetState() override { return setup_.control_state; }
  void ControlStateSetState(int state) override {
    record_.Add("ControlStateSetState");
    record_.last_state = state;
  }
  void ControlStateSetSDKCallBack(ISDKMainCallback* callback) override {
    record_.Add("ControlStateSetSDKCallBack");
    record_.control_state_sdk_callback = callback;
  }
  void ControlStateAddObserver(CJzScanMgr*) override { record_.Add("ControlStateAddObserver"); }
  void ControlStateUninit() override { record_.Add("ControlStateUninit"); }

  bool UpdateManageInit(const std::string& identity_a, const std::string& identity_b) override {
    // The texts are kept before answering, so they can be checked even when the setup makes this
    // answer false.
    record_.Add("UpdateManageInit");
    record_.identity_a = identity_a;
    record_.identity_b = identity_b;
    return setup_.update_init;
  }
  const char* UpdateManageGetBasicVersion() override {
    record_.Add("UpdateManageGetBasicVersion");
    // Hands out the setup's own pointer. The text has to stay valid while an engine reads it,
    // which the string literals used by the tests do.
    return setup_.basic_version;
  }
  const char* UpdateManageGetEngineVersion() override {
    record_.Add("UpdateManageGetEngineVersion");
    return setup_.engine_version;
  }
  void UpdateManageSetCallback(ISDKUpdateCallback* callback) override {
    record_.Add("UpdateManageSetCallback");
    record_.update_callback = callback;
  }
  void UpdateManageStart() override { record_.Add("UpdateManageStart"); }
  void UpdateManageUninit() override { record_.Add("UpdateManageUninit"); }

  void LogScanResult(IJzResult*) override { record_.Add("LogScanResult"); }
  void ResetSettingCfg() override { record_.Add("ResetSettingCfg"); }

  // The setup's makers, or null without one.
  IJzHandleEx* NewHandleObject() override {
    // Factory calls are not recorded either; a test that wants to count them has to do so in its
    // maker.
    return setup_.make_handle != nullptr ? setup_.make_handle() : nullptr;
  }
  IJZFileRecognition* NewFileRecognitionObject() override {
    return setup_.make_recognition != nullptr ? setup_.make_recognition() : nullptr;
  }

  Setup& setup() { return setup_; }
  Record& record() { return record_; }

 private:
  Setup setup_;
  Record record_;
  int scan_mgr_object_ = 0;  // what the scan manager pointer points at
};

// Static, so the pointers handed out by Reset() stay valid across tests.
ScanPipelineDouble the_double;

}  // namespace

void Record::Add(const std::string& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(call);
}
int Record::Count(const std::string& call) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Whole names are compared, so "ScanMgrSyncScan" does not count "ScanMgrSyncScanFile".
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}
std::vector<std::string> Record::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The copy is made under the lock, so the caller can walk through it while other threads go on
  // recording.
  return calls_;
}

void Record::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
  identity_a.clear();
  identity_b.clear();
  last_mem_length = 0;
  // -1 marks that no state has been set since the last clearing.
  last_state = -1;
  update_callback = nullptr;
  control_state_sdk_callback = nullptr;
  scan_mgr_sdk_callback = nullptr;
}

Setup& TheSetup() { return the_double.setup(); }
Record& TheRecord() { return the_double.record(); }
void Reset() {
  // Replacing the setup also drops a hook left by an earlier test, whose captured references would
  // be dead by now. The record is cleared in place instead, because its mutex cannot be assigned.
  the_double.setup() = Setup();
  the_double.record().Clear();
  SetScanPipeline(&the_double);
  SetFrontObjectFactory(&the_double);
}

}  // namespace pipeline_double
