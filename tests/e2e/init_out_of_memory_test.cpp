// Out of memory in the scan engine's Init through libjzsdk.so: the n-th C++ allocation of
// the thread calling Init fails, for each n of one Init in turn (the stand-in memory pool's own
// switch is taken through the same loop in pipeline_memory_test). Init answers one of its codes, 0,
// 1 or 2, without a crash; Release gives every pool block back; and the same engine object's next
// Init, with nothing failing, brings the pipeline up and scans. The loop ends at the first n that
// Init no longer reaches.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "failing_operator_new.h"
#include "pipeline_root.h"
#include "pool_blocks.h"
#include "scan_answers.h"

namespace {

// More allocations than one Init makes.
constexpr long kMostAllocations = 100000;

class InitOutOfMemoryTest : public e2e::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    ASSERT_TRUE(pool_.Available());
  }
  void TearDown() override {
    testing_support::FailAllocation(0);
    PipelineTest::TearDown();
  }

  e2e::PoolBlocks pool_;
};

TEST_F(InitOutOfMemoryTest, InitAnswersItsCodesWithoutLeakWhicheverAllocationFails) {
  root.WriteProfile();
  const std::string config = root.WriteConfig("test.ini");
  std::map<long, int> codes;
  long n = 1;
  for (; n <= kMostAllocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
    testing_support::FailAllocation(n);
    const long code = lib.Init(&e2e::kScanEngineId, config.c_str());
    const bool unreached = !testing_support::AllocationFailed();
    testing_support::FailAllocation(0);
    ++codes[code];
    EXPECT_TRUE(code == 0 || code == 1 || code == 2) << code;
    EXPECT_EQ(lib.Init(&e2e::kScanEngineId, config.c_str()), 0) << "after Init answered " << code;
    const e2e::Answer answer =
        e2e::ReadAnswer(lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr));
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS) << "after Init answered " << code;
    EXPECT_TRUE(answer.detected) << "after Init answered " << code;
    lib.Release(&e2e::kScanEngineId);
    EXPECT_TRUE(pool_.ComeBackTo(0)) << pool_.Outstanding() << " pool blocks still out";
    if (unreached) break;
    if (HasFatalFailure()) return;
  }
  EXPECT_LE(n, kMostAllocations) << "Init never stopped reaching the failure";
  EXPECT_GT(n, 1) << "Init made no allocation";
  std::printf("Init made %ld allocations\n", n - 1);
  for (const auto& [code, times] : codes) std::printf("Init answered %ld %d times\n", code, times);
}

}  // namespace
