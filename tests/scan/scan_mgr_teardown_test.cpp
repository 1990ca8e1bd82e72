// Requests that meet a teardown: the singleton getters answer null for what the teardown
// has destroyed, and the scan manager must then answer as stopped (status 5, with a result
// from the heap) instead of dereferencing them. The teardowns here destroy every singleton
// of the process, so these cases have an executable of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/memory/memory_pool.h"
#include "base/object/destroy_registry.h"
#include "base/threads/answer_threads.h"
#include "scan/manager/control_state.h"
#include "scan/results/scan_result_helper.h"
#include "scan_mgr_fixture.h"

namespace {

using namespace scan_mgr_testing;

const auto* environment = ::testing::AddGlobalTestEnvironment(new ScanMgrEnvironment);

// A manager of the test's own, outside the registry, so that it outlives the teardowns. It
// is never set up: its monitor has no pools and refuses every task it is given.
CJzScanMgr* own_manager = nullptr;
Answers* answers = nullptr;

// Holds a teardown open for the test's body: the getters answer null for what is gone.
class TeardownScope {
 public:
  TeardownScope() { Base::BeginTeardown(); }
  ~TeardownScope() { Base::EndTeardown(); }
};

// Made after the memory pool and the control state and before the result helper, so that the
// teardown destroys it in between: its destructor issues a request whose task the monitor
// drops, after the result helper is gone and while the pool and the control state remain.
class RequestFromTeardown {
 public:
  ~RequestFromTeardown() {
    own_manager->ASyncScanMem(kEicar.data(), static_cast<uint32_t>(kEicar.size()),
                              answers->Callback());
  }
};

class ScanMgrTeardown : public ::testing::Test {
 protected:
  void SetUp() override {
    own_manager = &manager_;
    answers = &answers_;
  }
  void TearDown() override {
    // Every answer thread has returned before the answers go.
    EXPECT_TRUE(WaitForAnswerThreads(std::chrono::seconds(10)));
    own_manager = nullptr;
    answers = nullptr;
  }
  // The one answer, once the answer threads are done: nothing arrives twice.
  void ExpectAnsweredOnceWith5() {
    ASSERT_TRUE(answers_.WaitFor(1));
    EXPECT_TRUE(WaitForAnswerThreads(std::chrono::seconds(10)));
    ASSERT_EQ(answers_.Count(), 1u);
    EXPECT_EQ(answers_.Get()[0].status, JZ_STATUS_USER_STOPPED);
  }

  CJzScanMgr manager_;
  Answers answers_;
};

TEST_F(ScanMgrTeardown, ATaskDroppedAfterTheResultHelperWasDestroyedIsAnsweredOnceWith5) {
  // Older than the requester, so still there when it asks: items and tasks can be made.
  ASSERT_NE(Base::single_instance<NrxBase::memory_pool>::instance(), nullptr);
  ASSERT_NE(Base::single_instance<CControlState>::instance(), nullptr);
  ASSERT_EQ(Base::single_instance<CScanResultHelper>::existing(), nullptr);
  ASSERT_NE(Base::single_instance<RequestFromTeardown>::instance(), nullptr);
  ASSERT_NE(Base::single_instance<CScanResultHelper>::instance(), nullptr);
  Base::DestroyAllInstances();
  ExpectAnsweredOnceWith5();
}

TEST_F(ScanMgrTeardown, RequestsAfterEverySingletonWasDestroyedAreAnsweredWith5) {
  TeardownScope teardown;
  Base::DestroyAllInstances();
  ASSERT_EQ(Base::single_instance<CControlState>::instance(), nullptr);
  ASSERT_EQ(Base::single_instance<CScanResultHelper>::instance(), nullptr);

  manager_.ASyncScanMem(kEicar.data(), static_cast<uint32_t>(kEicar.size()), answers_.Callback());
  ExpectAnsweredOnceWith5();
  EXPECT_EQ(answers_.Get()[0].path, "mem");

  SyncAnswer sync = Take(manager_.SyncScanMem(kEicar.data(), static_cast<uint32_t>(kEicar.size())));
  EXPECT_EQ(sync.status, JZ_STATUS_USER_STOPPED);
  // Nothing was made again while the teardown lasted.
  EXPECT_EQ(Base::single_instance<CControlState>::instance(), nullptr);
  EXPECT_EQ(Base::single_instance<CScanResultHelper>::instance(), nullptr);
}

TEST_F(ScanMgrTeardown, ASetUpDuringATeardownFailsAndCreatesNothing) {
  TeardownScope teardown;
  Base::DestroyAllInstances();
  EXPECT_FALSE(manager_.Init());
  EXPECT_EQ(Base::single_instance<CJzConfHelper>::instance(), nullptr);
  EXPECT_TRUE(manager_.GetEngineIds().empty());
}

}  // namespace
