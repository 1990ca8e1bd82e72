// Start-up and shut-down of the scan engine object over a recorded pipeline: retries after a
// failed start, Init/Release cycles, one pipeline shared by several objects, base-library
// references, version properties, identity texts and update notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "api/jz_scan_engine_impl.h"
#include "scan_pipeline_double.h"
#include "standin_access.h"
#include "temp_sdk_root.h"

namespace {

using pipeline_double::TheRecord;
using pipeline_double::TheSetup;
using testing_support::StandIn;

// The calls that stop the pipeline, in their order.
const std::vector<std::string> kStopCalls = {"ControlStateUninit", "ScanMgrUninit",
                                             "UpdateManageUninit", "ResetSettingCfg"};

// Gives each test a freshly reset pipeline double and counts the base library's starts and stops
// relative to the test's beginning. Tests change TheSetup() before the Init call it is meant to
// influence, then read TheRecord() to see which pipeline calls the engine object made.
class ScanEngineLifecycleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
  }
  void SetUp() override {
    // Has to come before the first Init: it puts the double in place as the pipeline and empties
    // the record, so the call counts of a test begin at zero.
    pipeline_double::Reset();
    starts_ = hullbase_.Count("runtime.start");
    stops_ = hullbase_.Count("runtime.stop");
  }

  // Writes to the same path on each call. The returned string is a temporary at the call sites,
  // and its c_str() stays valid until the Init call that takes it has returned.
  std::string Config(const std::string& content) {
    dir_.Write("conf/jzsdk.ini", content);
    return dir_.path() + "conf/jzsdk.ini";
  }
  int BaseStarts() const { return hullbase_.Count("runtime.start") - starts_; }
  int BaseStops() const { return hullbase_.Count("runtime.stop") - stops_; }
  // The recorded calls from the first call named `first` on.
  static std::vector<std::string> CallsFrom(const std::string& first) {
    std::vector<std::string> calls = TheRecord().Calls();
    // If `first` was never recorded, the search ends at calls.end() and the answer is an empty
    // list, so a comparison with kStopCalls fails instead of reading past the end.
    auto start = std::find(calls.begin(), calls.end(), first);
    return std::vector<std::string>(start, calls.end());
  }

  StandIn hullbase_{"libhullbase.so"};
  testing_support::TempSdkRoot dir_;
  int starts_ = 0;
  int stops_ = 0;
  const std::string sample_ = testing_support::kSdkRoot + "conf/jzsdk.ini";
};

// A host's update callback answering as told.
class HostUpdateCallback : public ISDKUpdateCallback {
 public:
  explicit HostUpdateCallback(bool answer) : answer_(answer) {}
  // Notes the module before answering, so a declined update is still seen as offered.
  bool OnUpdate(int module) override {
    modules.push_back(module);
    return answer_;
  }
  std::vector<int> modules;

 private:
  bool answer_;
};

TEST_F(ScanEngineLifecycleTest, AFailedStartIsRetriedWithoutDoublingWhatAlreadyRuns) {
  // One queued answer: the first ScanMgrInit takes the false, and the second finds the queue empty
  // and answers true.
  TheSetup().scan_mgr_init_answers = {false};
  auto* engine = new CJzScanEngineImpl();
  EXPECT_EQ(engine->Init(sample_.c_str()), 2);
  EXPECT_EQ(engine->GetProperty("jz_basic_version"), nullptr);
  EXPECT_EQ(engine->Init(sample_.c_str()), 0);
  // The control state was started before the scan manager failed, so the retry must not start it
  // again. Only the failed step is repeated, giving ScanMgrInit 2 calls, while the steps behind it
  // run once, in the second Init.
  EXPECT_EQ(TheRecord().Count("ControlStateInit"), 1);
  EXPECT_EQ(TheRecord().Count("ScanMgrInit"), 2);
  EXPECT_EQ(TheRecord().Count("ControlStateAddObserver"), 1);
  EXPECT_EQ(TheRecord().Count("UpdateManageInit"), 1);
  EXPECT_EQ(BaseStarts(), 1);

  engine->Release();
  // The whole tail of the record is compared, so a missing call, another order or an extra call
  // after ResetSettingCfg fails the test.
  EXPECT_EQ(CallsFrom("ControlStateUninit"), kStopCalls);
  EXPECT_EQ(BaseStops(), 1);  // the one reference the object took is the one dropped
}

// Each cycle uses a new object, so a later start has to work after a complete stop. With 3 cycles
// and two Init calls in each, a count of 6 would mean that the repeated Init started things again.
TEST_F(ScanEngineLifecycleTest, InitReleaseCyclesStartAndStopEverythingOnceEach) {
  constexpr int kCycles = 3;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    auto* engine = new CJzScanEngineImpl();
    ASSERT_EQ(engine->Init(sample_.c_str()), 0);
    EXPECT_EQ(engine->Init(sample_.c_str()), 0);  // already initialised: nothing starts
    engine->Release();
  }
  for (const char* call :
       {"ControlStateInit", "ScanMgrInit", "ControlStateAddObserver", "UpdateManageInit",
        "ControlStateUninit", "ScanMgrUninit", "UpdateManageUninit", "ResetSettingCfg"})
    EXPECT_EQ(TheRecord().Count(call), kCycles) << call;
  EXPECT_EQ(BaseStarts(), kCycles);
  EXPECT_EQ(BaseStops(), kCycles);
}

TEST_F(ScanEngineLifecycleTest, WithoutAScanManagerInitAnswers2AndReleaseStillStops) {
  // ScanMgrInstance now answers null, so Init has no manager to initialise and fails before any
  // ScanMgrInit call.
  TheSetup().has_scan_mgr = false;
  auto* engine = new CJzScanEngineImpl();
  EXPECT_EQ(engine->Init(sample_.c_str()), 2);
  EXPECT_EQ(engine->Init(sample_.c_str()), 2);
  EXPECT_EQ(TheRecord().Count("ScanMgrInit"), 0);
  EXPECT_EQ(TheRecord().Count("ControlStateInit"), 1);
  // The failed object still gives a result of its own, carrying the failure status. The caller
  // owns it and must release it.
  IJzResult* result = engine->SyncScanFile("/data/a", nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetErrorCode(), JZ_STATUS_INIT_FAILURE);
  result->Release();

  engine->Release();
  // A failed Init leaves the control state and the base library reference held. Release has to
  // give both back, although the object never became usable.
  EXPECT_EQ(TheRecord().Count("ControlStateUninit"), 1);
  EXPECT_EQ(TheRecord().Count("ScanMgrUninit"), 0);  // none was ever had
  EXPECT_EQ(BaseStarts(), 1);
  EXPECT_EQ(BaseStops(), 1);
}

TEST_F(ScanEngineLifecycleTest, AnObjectNeverInitialisedLeavesTheBaseLibraryAndPipelineAlone) {
  auto* engine = new CJzScanEngineImpl();
  IJzResult* result = engine->SyncScanFile("/data/a", nullptr);
  ASSERT_NE(result, nullptr);
  result->Release();
  engine->Release();
  // An empty record also shows that Release makes no stop calls for a pipeline this object did not
  // take part in.
  EXPECT_TRUE(TheRecord().Calls().empty());
  EXPECT_EQ(BaseStarts(), 0);
  EXPECT_EQ(BaseStops(), 0);
}

TEST_F(ScanEngineLifecycleTest, ReleasingOneObjectLeavesTheSharedPipelineToTheOther) {
  // Makes UpdateManageInit answer true, which is what leads Init on to setting the callback and
  // starting the manager.
  TheSetup().update_init = true;
  auto* first = new CJzScanEngineImpl();
  auto* second = new CJzScanEngineImpl();
  ASSERT_EQ(first->Init(sample_.c_str()), 0);
  ASSERT_EQ(second->Init(sample_.c_str()), 0);
  // The second Init joins the running pipeline, so the counts stay at 1 for two objects.
  EXPECT_EQ(TheRecord().Count("ScanMgrInit"), 1);
  EXPECT_EQ(TheRecord().Count("UpdateManageStart"), 1);

  first->Release();  // the object that started the pipeline goes first
  EXPECT_EQ(TheRecord().Count("ScanMgrUninit"), 0);
  IJzResult* result = second->SyncScanFile("/data/a", nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetErrorCode(), JZ_STATUS_SUCCESS);
  EXPECT_EQ(TheRecord().Count("ScanMgrSyncScanFile"), 1);
  result->Release();
  // Updates now reach the object that is left.
  ASSERT_NE(TheRecord().update_callback, nullptr);
  // Module 2 is the virus database. Neither object has a host callback, so the update is answered
  // with a reload, which needs a live object behind the recorded callback.
  EXPECT_TRUE(TheRecord().update_callback->OnUpdate(2));
  EXPECT_EQ(TheRecord().Count("ScanMgrReloadEngines"), 1);

  second->Release();
  // CallsFrom starts at the earliest ControlStateUninit. Had the first Release already stopped the
  // control state, the tail would also hold the scan and the reload made since then, and the
  // comparison would fail.
  EXPECT_EQ(CallsFrom("ControlStateUninit"), kStopCalls);
  EXPECT_EQ(BaseStops(), 1);
}

TEST_F(ScanEngineLifecycleTest, TheUpdateManagersVersionsBecomeProperties) {
  TheSetup().update_init = true;
  TheSetup().basic_version = "1.0.1";
  TheSetup().engine_version = "2.0.2";
  auto* engine = new CJzScanEngineImpl();
  ASSERT_EQ(engine->Init(sample_.c_str()), 0);
  EXPECT_STREQ(engine->GetProperty("jz_basic_version"), "1.0.1");
  EXPECT_STREQ(engine->GetProperty("jz_engine_version"), "2.0.2");
  // A key that was never stored and a null key both answer null, so callers must check before
  // using the text.
  EXPECT_EQ(engine->GetProperty("never_stored"), nullptr);
  EXPECT_EQ(engine->GetProperty(nullptr), nullptr);
  EXPECT_EQ(TheRecord().Count("UpdateManageSetCallback"), 1);
  EXPECT_EQ(TheRecord().Count("UpdateManageStart"), 1);
  engine->Release();
}

// The versions are those of before the first pass: read before the callback is set and
// the manager started.
TEST_F(ScanEngineLifecycleTest, TheVersionsAreReadBeforeTheUpdateManagerStarts) {
  TheSetup().update_init = true;
  TheSetup().basic_version = "1.0.1";
  auto* engine = new CJzScanEngineImpl();
  ASSERT_EQ(engine->Init(sample_.c_str()), 0);
  const std::vector<std::string> update_calls = {"UpdateManageInit", "UpdateManageGetBasicVersion",
                                                 "UpdateManageGetEngineVersion",
                                                 "UpdateManageSetCallback", "UpdateManageStart"};
  const std::vector<std::string> calls = CallsFrom("UpdateManageInit");
  // Guards the iterator arithmetic below: with fewer than five calls, begin() + 5 would lie beyond
  // the end.
  ASSERT_GE(calls.size(), update_calls.size());
  // Only the first five calls from UpdateManageInit on are compared, so whatever Init does after
  // UpdateManageStart is left open.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + update_calls.size()),
            update_calls);
  EXPECT_STREQ(engine->GetProperty("jz_basic_version"), "1.0.1");
  engine->Release();
}

TEST_F(ScanEngineLifecycleTest, WithoutAnUpdateManagerThereAreNoVersionsAndNoCallback) {
  auto* engine = new CJzScanEngineImpl();
  ASSERT_EQ(engine->Init(sample_.c_str()), 0);
  EXPECT_EQ(engine->GetProperty("jz_basic_version"), nullptr);
  EXPECT_EQ(TheRecord().Count("UpdateManageSetCallback"), 0);
  EXPECT_EQ(TheRecord().Count("UpdateManageStart"), 0);
  engine->Release();
}

TEST_F(ScanEngineLifecycleTest, IdentityTextsComeFromTheIdentitySection) {
  auto* engine = new CJzScanEngineImpl();
  // The second text contains a space, which shows that the value runs to the end of the line and
  // is not cut at the first blank. The texts are seen even though the update manager answers
  // false, because the double notes them first.
  ASSERT_EQ(engine->Init(Config("[identity]\nidentity_a=alpha\nidentity_b=beta 2\n").c_str()), 0);
  EXPECT_EQ(TheRecord().identity_a, "alpha");
  EXPECT_EQ(TheRecord().identity_b, "beta 2");
  engine->Release();

  // Empties the recorded texts between the two halves, so "alpha" cannot carry over. It comes
  // after the Release, when no object is using the pipeline.
  pipeline_double::Reset();
  engine = new CJzScanEngineImpl();
  ASSERT_EQ(engine->Init(Config("[scan]\nworkerthread=2\n").c_str()), 0);
  EXPECT_EQ(TheRecord().identity_a, "");
  EXPECT_EQ(TheRecord().identity_b, "");
  engine->Release();
}

// One update and its expected effect. `host` has three values: -1 installs no callback, 0 installs
// one that declines and 1 installs one that handles the update.
struct UpdateCase {
  const char* name;
  int host;  // -1 no host callback, else its answer
  int module;
  int reloads;
};

TEST_F(ScanEngineLifecycleTest, UpdatesGoToTheHostFirstAndReloadOnlyForTheVirusDatabase) {
  const UpdateCase cases[] = {
      {"database, no host", -1, 2, 1},      {"basic module, no host", -1, 1, 0},
      {"other module, no host", -1, 7, 0},  {"database, host handles it", 1, 2, 0},
      {"database, host declines", 0, 2, 1},
  };
  TheSetup().update_init = true;
  auto* engine = new CJzScanEngineImpl();
  ASSERT_EQ(engine->Init(sample_.c_str()), 0);
  ISDKUpdateCallback* notify = TheRecord().update_callback;
  ASSERT_NE(notify, nullptr);
  for (const UpdateCase& c : cases) {
    // For -1 the comparison also gives a declining callback, but that object is not installed,
    // because null is passed instead.
    HostUpdateCallback host(c.host == 1);
    engine->SetUpdateCallBack(c.host < 0 ? nullptr : &host);
    // The record runs on through all cases, so each case is judged by the difference.
    const int before = TheRecord().Count("ScanMgrReloadEngines");
    // The answer is true in all five cases, even for module 1, where nothing is reloaded. It
    // therefore does not tell whether a reload took place.
    EXPECT_TRUE(notify->OnUpdate(c.module)) << c.name;
    EXPECT_EQ(TheRecord().Count("ScanMgrReloadEngines") - before, c.reloads) << c.name;
    if (c.host >= 0) {
      // The host object is new in each round, so exactly one entry means the module was offered
      // once.
      EXPECT_EQ(host.modules, std::vector<int>{c.module}) << c.name;
    }
  }
  engine->Release();
  // The callback is called after the engine object was released, so what it points at has to
  // outlive that object.
  EXPECT_FALSE(notify->OnUpdate(2));  // nothing is left to reload
}

// An object without a scan manager still offers the code to the host and answers true; it
// has nothing to reload.
TEST_F(ScanEngineLifecycleTest, AnObjectWithoutAScanManagerOffersTheUpdateAndAnswersTrue) {
  // Init is never called, so no callback reaches the update manager, and OnUpdate is called on the
  // object directly.
  auto* engine = new CJzScanEngineImpl();
  for (const int host_answer : {-1, 0, 1}) {
    HostUpdateCallback host(host_answer == 1);
    engine->SetUpdateCallBack(host_answer < 0 ? nullptr : &host);
    EXPECT_TRUE(engine->OnUpdate(2)) << host_answer;
    if (host_answer >= 0) {
      EXPECT_EQ(host.modules, std::vector<int>{2});
    }
  }
  EXPECT_EQ(TheRecord().Count("ScanMgrReloadEngines"), 0);
  // The host callbacks lived only inside the loop, so the pointer is withdrawn before the object
  // is used again.
  engine->SetUpdateCallBack(nullptr);
  engine->Release();
}

TEST_F(ScanEngineLifecycleTest, AnUpdateArrivingDuringReleaseReloadsNoStoppedEngines) {
  TheSetup().update_init = true;
  auto* engine = new CJzScanEngineImpl();
  ASSERT_EQ(engine->Init(sample_.c_str()), 0);
  ISDKUpdateCallback* notify = TheRecord().update_callback;
  ASSERT_NE(notify, nullptr);
  std::thread updater;
  bool answer = true;
  TheSetup().during_scan_mgr_uninit = [&] {
    // The hook runs inside Release, at ScanMgrUninit. It only starts the thread and does not wait
    // for it, so Release can finish even if OnUpdate blocks until then.
    updater = std::thread([&] { answer = notify->OnUpdate(2); });
  };
  engine->Release();
  // Joinable only if the hook ran, which proves that the update really was started during the
  // stop.
  ASSERT_TRUE(updater.joinable());
  updater.join();
  // Read after the join, so the thread's write is complete. It began as true, so false can only
  // have come from OnUpdate.
  EXPECT_FALSE(answer);
  EXPECT_EQ(TheRecord().Count("ScanMgrReloadEngines"), 0);
}

}  // namespace
