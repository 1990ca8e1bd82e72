// The watchdog timer's own expiry action: it reaches the update manager's timeout handling
// once, on the timer thread, and never makes an update manager that does not exist.
//
// The executable is linked with --wrap for two functions, so the test sees every call made
// to them from other parts of the library: CJzUpdateManage::NotifyUpdateTimeout (the
// timer's expiry) and CJzConfHelper::IsUpdateSelf, which every update manager reads while
// it is made. Both wrappers count the call and forward it unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"
#include "base/threads/timer.h"
#include "test_latch.h"
#include "update/update_manage.h"

namespace {

std::atomic<int> timeouts_notified{0};
std::atomic<int> managers_made{0};
std::atomic<std::thread::id> notified_on{};
testing_support::Latch* notified = nullptr;

}  // namespace

extern "C" {
void __real__ZN15CJzUpdateManage19NotifyUpdateTimeoutEv();
void __wrap__ZN15CJzUpdateManage19NotifyUpdateTimeoutEv() {
  notified_on = std::this_thread::get_id();
  ++timeouts_notified;
  __real__ZN15CJzUpdateManage19NotifyUpdateTimeoutEv();
  if (notified != nullptr) notified->CountDown();
}

bool __real__ZNK13CJzConfHelper12IsUpdateSelfEv(const CJzConfHelper* self);
bool __wrap__ZNK13CJzConfHelper12IsUpdateSelfEv(const CJzConfHelper* self) {
  ++managers_made;
  return __real__ZNK13CJzConfHelper12IsUpdateSelfEv(self);
}
}  // extern "C"

namespace {

class TimerExpiryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    timeouts_notified = 0;
    notified = &latch_;
  }
  void TearDown() override {
    notified = nullptr;
    Base::DestroyAllInstances();
  }

  // Makes a timer of 0 seconds and waits until its expiry has been handled.
  bool ExpireATimer() {
    CTimer timer(0);
    return latch_.Wait();
  }

  testing_support::Latch latch_;
};

TEST_F(TimerExpiryTest, TheExpiryReachesTheUpdateManagersTimeoutHandlingOnceOnTheTimerThread) {
  ASSERT_NE(Base::single_instance<CJzUpdateManage>::instance(), nullptr);
  const int made = managers_made;
  {
    CTimer timer(0);
    ASSERT_TRUE(latch_.Wait());
    EXPECT_NE(notified_on.load(), std::this_thread::get_id());
  }
  EXPECT_EQ(timeouts_notified, 1);
  { CTimer early(3600); }
  EXPECT_EQ(timeouts_notified, 1);
  EXPECT_EQ(managers_made, made);
}

TEST_F(TimerExpiryTest, AnExpiryAfterTheUpdateManagersDestructionMakesNoManager) {
  ASSERT_NE(Base::single_instance<CJzUpdateManage>::instance(), nullptr);
  Base::DestroyAllInstances();
  const int made = managers_made;
  ASSERT_TRUE(ExpireATimer());
  EXPECT_EQ(timeouts_notified, 1);
  EXPECT_EQ(managers_made, made);
  // The count does see a manager being made.
  ASSERT_NE(Base::single_instance<CJzUpdateManage>::instance(), nullptr);
  EXPECT_EQ(managers_made, made + 1);
}

}  // namespace
