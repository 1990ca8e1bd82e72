// The exported SetSDKCallBack and SetUpdateCallBack over a recorded pipeline: with the
// process-wide engine object the host's function reaches the engine through its wrapper;
// without one nothing changes, the wrapper keeps its earlier function and nobody is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/callback_wrappers.h"
#include "jzsdk/jzsdk.h"
#include "scan_pipeline_double.h"
#include "standin_access.h"

namespace {

using pipeline_double::TheRecord;
using pipeline_double::TheSetup;

const JzInterfaceId kScanEngineId = JZ_IID_SCAN_ENGINE;

std::vector<int> host_updates;
int HostHandlesUpdates(int module) {
  host_updates.push_back(module);
  return 1;
}
int HostDeclinesUpdates(int module) {
  host_updates.push_back(module);
  return 0;
}

int EarlierEvents(unsigned, uint64_t, uint64_t) { return 11; }
int LaterEvents(unsigned, uint64_t, uint64_t) { return 22; }
int LaterUpdates(int) { return 1; }

class CallbackExportsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
  }
  void SetUp() override {
    pipeline_double::Reset();
    host_updates.clear();
  }
  void TearDown() override { Release(&kScanEngineId); }

  const std::string sample_ = testing_support::kSdkRoot + "conf/jzsdk.ini";
};

// The engine offers an installed update to the host first; only a host function that
// reached the engine can take the reload of a database update off its hands.
TEST_F(CallbackExportsTest, TheUpdateCallbackReachesTheEngineThroughItsWrapper) {
  TheSetup().update_init = true;
  ASSERT_EQ(GetInstance(&kScanEngineId), 0);
  ASSERT_EQ(Init(&kScanEngineId, sample_.c_str()), 0);
  ISDKUpdateCallback* notify = TheRecord().update_callback;
  ASSERT_NE(notify, nullptr);

  SetUpdateCallBack(HostHandlesUpdates);
  EXPECT_TRUE(notify->OnUpdate(2));
  EXPECT_EQ(host_updates, std::vector<int>{2});
  EXPECT_EQ(TheRecord().Count("ScanMgrReloadEngines"), 0);

  SetUpdateCallBack(HostDeclinesUpdates);
  EXPECT_TRUE(notify->OnUpdate(2));
  EXPECT_EQ(host_updates, (std::vector<int>{2, 2}));
  EXPECT_EQ(TheRecord().Count("ScanMgrReloadEngines"), 1);
}

TEST_F(CallbackExportsTest, TheSdkCallbackReachesTheControlStateAndScanManagerThroughItsWrapper) {
  ASSERT_EQ(GetInstance(&kScanEngineId), 0);
  SetSDKCallBack(EarlierEvents);
  EXPECT_EQ(TheRecord().control_state_sdk_callback, &g_sdkMainCallbackWrapper);
  EXPECT_EQ(TheRecord().scan_mgr_sdk_callback, &g_sdkMainCallbackWrapper);
  EXPECT_EQ(g_sdkMainCallbackWrapper.OnEvent(JZ_EVENT_CONTROL_STATE_SET, JZ_CONTROL_STOPPED, 0),
            11);
}

TEST_F(CallbackExportsTest, WithoutAnEngineObjectTheCallbackExportsChangeNothing) {
  ASSERT_EQ(GetInstance(&kScanEngineId), 0);
  SetSDKCallBack(EarlierEvents);
  SetUpdateCallBack(HostDeclinesUpdates);
  Release(&kScanEngineId);
  pipeline_double::Reset();

  SetSDKCallBack(LaterEvents);
  SetUpdateCallBack(LaterUpdates);
  EXPECT_EQ(g_sdkMainCallbackWrapper.OnEvent(JZ_EVENT_CONTROL_STATE_SET, JZ_CONTROL_STOPPED, 0),
            11);
  EXPECT_FALSE(g_sdkUpdateCallbackWrapper.OnUpdate(2));
  EXPECT_EQ(host_updates, std::vector<int>{2});
  EXPECT_TRUE(TheRecord().Calls().empty());
}

}  // namespace
