// Out of memory in the scan engine's Init through libjzsdk.so: the n-th C++ allocation of
// the thread calling Init fails, for each n of one Init in turn (the stand-in memory pool's own
// switch is taken through the same loop in pipeline_memory_test). Init answers one of its codes, 0,
// 1 or 2, without a crash; Release gives every pool block back; and the same engine object's next
// Init, with nothing failing, brings the pipeline up and scans. The loop ends at the first n that
// Init no longer reaches.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "failing_operator_new.h"
#include "init_failure_loop.h"
#include "pipeline_root.h"
#include "pool_blocks.h"

namespace {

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
  const e2e::AllocationSwitch heap_switch{testing_support::FailAllocation,
                                          testing_support::AllocationFailed};
  const long made = e2e::FailEachAllocationOfInit(lib, config, heap_switch, pool_, 100000);
  EXPECT_GT(made, 0) << "Init made no allocation";
  std::printf("Init made %ld allocations\n", made);
}

}  // namespace
