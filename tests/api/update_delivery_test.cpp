// Update notifications delivered to the scan engine objects over a recorded pipeline: the
// host's update callback runs with no library lock held, a release made from inside it is
// refused, and a release on another thread waits for the callback to return.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "api/jz_scan_engine_impl.h"
#include "jzsdk/jzsdk.h"
#include "scan_pipeline_double.h"
#include "standin_access.h"
#include "test_latch.h"

namespace {

using pipeline_double::TheRecord;
using pipeline_double::TheSetup;

const JzInterfaceId kScanEngineId = JZ_IID_SCAN_ENGINE;

// A host update callback that runs `during` and then declines the update.
class HostCallback final : public ISDKUpdateCallback {
 public:
  explicit HostCallback(std::function<void()> during) : during_(std::move(during)) {}
  bool OnUpdate(int) override {
    during_();
    return false;
  }

 private:
  std::function<void()> during_;
};

// What the exported host function of the refusal case does.
std::function<void()> export_callback_body;
int ExportedHostCallback(int) {
  export_callback_body();
  return 0;
}

class UpdateDeliveryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
  }
  void SetUp() override {
    pipeline_double::Reset();
    TheSetup().update_init = true;
  }

  // A new private object, initialised; null (with a failure) when it does not start.
  CJzScanEngineImpl* StartedEngine() {
    auto* engine = new CJzScanEngineImpl();
    if (engine->Init(sample_.c_str()) != 0) {
      ADD_FAILURE() << "the engine did not start";
      engine->Release();
      return nullptr;
    }
    return engine;
  }
  static ISDKUpdateCallback* Notify() { return TheRecord().update_callback; }

  const std::string sample_ = testing_support::kSdkRoot + "conf/jzsdk.ini";
};

// Releasing there would stop the update manager whose thread delivers the update, and wait
// for the very callback that asked: the release is refused, and the object goes on working
// until it is released from outside the callback.
TEST_F(UpdateDeliveryTest, AReleaseFromInsideTheUpdateCallbackIsRefused) {
  CJzScanEngineImpl* engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  HostCallback host([engine] { engine->Release(); });
  engine->SetUpdateCallBack(&host);
  ASSERT_NE(Notify(), nullptr);
  EXPECT_TRUE(Notify()->OnUpdate(2));
  EXPECT_EQ(TheRecord().Count("UpdateManageUninit"), 0);
  EXPECT_EQ(TheRecord().Count("ScanMgrReloadEngines"), 1);  // declined: the engine reloads

  IJzResult* result = engine->SyncScanFile("/after", nullptr);
  ASSERT_NE(result, nullptr);
  result->Release();
  EXPECT_EQ(TheRecord().Count("ScanMgrSyncScanFile"), 1);
  engine->SetUpdateCallBack(nullptr);
  engine->Release();
  EXPECT_EQ(TheRecord().Count("UpdateManageUninit"), 1);
}

TEST_F(UpdateDeliveryTest, TheExportedReleaseFromInsideTheUpdateCallbackIsRefused) {
  ASSERT_EQ(GetInstance(&kScanEngineId), 0);
  ASSERT_EQ(Init(&kScanEngineId, sample_.c_str()), 0);
  export_callback_body = [] { Release(&kScanEngineId); };
  SetUpdateCallBack(ExportedHostCallback);
  ASSERT_NE(Notify(), nullptr);
  EXPECT_TRUE(Notify()->OnUpdate(2));
  EXPECT_EQ(TheRecord().Count("UpdateManageUninit"), 0);

  // Still the process-wide object, initialised.
  ScanResultRecord* record = SyncScanFileA("/after", nullptr);
  ASSERT_NE(record, nullptr);
  record->Free(record);
  EXPECT_EQ(TheRecord().Count("ScanMgrSyncScanFile"), 1);
  SetUpdateCallBack(nullptr);
  Release(&kScanEngineId);
  EXPECT_EQ(TheRecord().Count("UpdateManageUninit"), 1);
}

// The callback may start and release other objects: with a lock of the library held across
// it, the other thread would wait for the callback and the callback for the other thread.
TEST_F(UpdateDeliveryTest, TheHostCallbackRunsWithNoLibraryLockHeld) {
  CJzScanEngineImpl* engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  testing_support::Latch other_done;
  std::atomic<long> other_init{-1};
  std::thread other;
  HostCallback host([&] {
    other = std::thread([&] {
      auto* second = new CJzScanEngineImpl();
      other_init = second->Init(sample_.c_str());
      second->Release();
      other_done.CountDown();
    });
    EXPECT_TRUE(other_done.Wait()) << "the other thread waits for a lock the delivery holds";
  });
  engine->SetUpdateCallBack(&host);
  ASSERT_NE(Notify(), nullptr);
  EXPECT_TRUE(Notify()->OnUpdate(1));
  ASSERT_TRUE(other.joinable());
  if (other_done.IsOpen()) {
    other.join();
  } else {
    other.detach();  // stuck for good: the failure above names it
  }
  EXPECT_EQ(other_init, 0);
  engine->SetUpdateCallBack(nullptr);
  engine->Release();
}

// The release waits for the host's callback to return before it stops anything, so the
// callback never runs on a released object or over a stopped scan manager.
TEST_F(UpdateDeliveryTest, AReleaseOnAnotherThreadWaitsForTheUpdateCallbackToReturn) {
  CJzScanEngineImpl* engine = StartedEngine();
  ASSERT_NE(engine, nullptr);
  testing_support::Latch in_callback;
  testing_support::Latch release_started;
  std::atomic<bool> callback_returned{false};
  std::atomic<bool> stopped_before_return{false};
  TheSetup().during_scan_mgr_uninit = [&] {
    if (!callback_returned) stopped_before_return = true;
  };
  HostCallback host([&] {
    in_callback.CountDown();
    EXPECT_TRUE(release_started.Wait());
    // Gives a release that does not wait the chance to go ahead; never what is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    callback_returned = true;
  });
  engine->SetUpdateCallBack(&host);
  ASSERT_NE(Notify(), nullptr);
  ISDKUpdateCallback* notify = Notify();
  std::thread updater([notify] { notify->OnUpdate(2); });
  ASSERT_TRUE(in_callback.Wait());
  std::thread releaser([&] {
    release_started.CountDown();
    engine->Release();
  });
  releaser.join();
  updater.join();
  EXPECT_TRUE(callback_returned);
  EXPECT_FALSE(stopped_before_return);
  EXPECT_EQ(TheRecord().Count("ScanMgrUninit"), 1);
}

}  // namespace
