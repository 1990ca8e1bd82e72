// Out of memory through libjzsdk.so: the memory pool of the base module fails exactly its
// n-th allocation after the switch is set, for each n of one scan, or of one Init, in turn.
// Every scan must end without a crash or a leak, answered with success, with status 4, or
// with a null record where the record itself could not be made; an asynchronous request is
// still answered exactly once. An answer of success must carry the verdict of the scan
// without a failure. An Init answers one of its own codes, leaks nothing, and leaves the
// engine able to come up with the next Init. The loop ends at the first n that the call no
// longer reaches.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "init_failure_loop.h"
#include "pipeline_root.h"
#include "pool_failure.h"
#include "scan_answers.h"
#include "scan_entries.h"
#include "standin_access.h"

namespace {

using e2e::Answer;
using e2e::AsyncRequests;

// More allocations than any one scan of a small buffer makes.
constexpr long kMostAllocations = 20000;

class PipelineMemoryTest : public e2e::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    outstanding_ =
        module_base_.Symbol<decltype(&NrxStandInPoolOutstanding)>("NrxStandInPoolOutstanding");
    ASSERT_TRUE(failure_.Available());
    ASSERT_NE(outstanding_, nullptr);
  }
  void TearDown() override {
    if (failure_.Available()) failure_.FailAt(0);
    PipelineTest::TearDown();
  }

  // Waits until the pool's outstanding blocks are no more than `count` again (blocks held
  // from before may have gone meanwhile); false when the generous limit passed first (a
  // leak).
  bool WaitForOutstanding(long count) {
    const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
    while (outstanding_() > count) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::yield();
    }
    return true;
  }

  // How strictly an answer of success under a failed allocation is read.
  enum class Success {
    kAnyVerdict,   // only its status is read
    kFullVerdict,  // detected as without the failure, with a virus name when detected
  };

  // Runs `scan` with the n-th allocation failing, for n = 1, 2, ... until the scan no longer
  // reaches it, checking each answer; `full` is the answer without a failure.
  void FailEachAllocationOf(const std::function<Answer()>& scan, const Answer& full,
                            Success success) {
    const long outstanding = outstanding_();
    int failed_scans = 0;
    long n = 1;
    for (; n <= kMostAllocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      failure_.FailAt(n);
      const Answer answer = scan();
      // Blocks of an asynchronous request may come back just after its answer.
      EXPECT_TRUE(WaitForOutstanding(outstanding))
          << outstanding_() << " blocks, not at most " << outstanding;
      const bool unreached = failure_.StillArmed();
      failure_.FailAt(0);
      if (!answer.present || answer.status != JZ_STATUS_SUCCESS) {
        EXPECT_TRUE(!answer.present || answer.status == JZ_STATUS_OUT_OF_MEMORY) << answer.status;
        ++failed_scans;
      } else if (success == Success::kFullVerdict) {
        EXPECT_EQ(answer.detected, full.detected);
        if (full.detected) {
          EXPECT_NE(answer.virus, "");
        }
      }
      if (unreached) break;
      if (HasFatalFailure()) return;
    }
    EXPECT_LE(n, kMostAllocations) << "the scan never stopped reaching the failure";
    EXPECT_GT(failed_scans, 0) << "no failed allocation changed an answer";
  }

  testing_support::StandIn module_base_{"modules/libmodule_base.so"};
  decltype(&NrxStandInPoolOutstanding) outstanding_ = nullptr;
  e2e::PoolFailure failure_;
  e2e::PoolBlocks pool_;
};

Answer SyncEicarScan(e2e::JzsdkLibrary& lib) {
  return e2e::ReadAnswer(lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr));
}

// One asynchronous request for the test string, awaited.
Answer AsyncEicarScan(e2e::JzsdkLibrary& lib) {
  return e2e::AwaitOne([&](AsyncRequests& r) {
    lib.ASyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr, AsyncRequests::Deliver,
                     r.User(0));
  });
}

// Settings for each scan: the sample's, or one scan thread without batching for the
// asynchronous request, so that its allocations come in one order.
const std::map<std::string, std::string> kAsyncSettings = {{"workerthread", "1"},
                                                           {"max_batchquery_limit", "0"}};

TEST_F(PipelineMemoryTest, ASynchronousScanEndsWithoutCrashOrLeakWhicheverAllocationFails) {
  Start();
  const Answer full = SyncEicarScan(lib);
  ASSERT_EQ(full.status, JZ_STATUS_SUCCESS);
  ASSERT_TRUE(full.detected);
  FailEachAllocationOf([&] { return SyncEicarScan(lib); }, full, Success::kAnyVerdict);
}

TEST_F(PipelineMemoryTest, AnAsynchronousScanIsAnsweredOnceWithoutLeakWhicheverAllocationFails) {
  Start(kAsyncSettings);
  const Answer full = AsyncEicarScan(lib);
  ASSERT_EQ(full.status, JZ_STATUS_SUCCESS);
  ASSERT_TRUE(full.detected);
  FailEachAllocationOf([&] { return AsyncEicarScan(lib); }, full, Success::kAnyVerdict);
}

// A scan that lost part of what it gathered answers 4; a success carries the whole verdict.
TEST_F(PipelineMemoryTest, ASuccessUnderAFailedAllocationCarriesTheVerdict) {
  for (const bool async : {false, true}) {
    SCOPED_TRACE(async ? "asynchronous" : "synchronous");
    Start(async ? kAsyncSettings : std::map<std::string, std::string>{});
    const auto scan = [&] { return async ? AsyncEicarScan(lib) : SyncEicarScan(lib); };
    const Answer full = scan();
    ASSERT_TRUE(full.detected);
    FailEachAllocationOf(scan, full, Success::kFullVerdict);
    lib.Release(&e2e::kScanEngineId);
  }
}

// Init's every allocation fails in turn: Init answers 0, 1 or 2, Release gives every block
// back, and the same engine object's next Init, with nothing failing, brings the pipeline up
// and scans.
TEST_F(PipelineMemoryTest, InitAnswersItsCodesWithoutLeakWhicheverPoolAllocationFails) {
  root.WriteProfile();
  const std::string config = root.WriteConfig("test.ini");
  const e2e::AllocationSwitch pool_switch{[this](long n) { failure_.FailAt(n); },
                                          [this] { return !failure_.StillArmed(); }};
  const long made =
      e2e::FailEachAllocationOfInit(lib, config, pool_switch, pool_, kMostAllocations);
  EXPECT_GT(made, 0) << "Init made no pool allocation";
  std::printf("Init made %ld pool allocations\n", made);
}

}  // namespace
