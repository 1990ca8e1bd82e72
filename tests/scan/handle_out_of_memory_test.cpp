// The handling task manager when the memory pool refuses one allocation: an asynchronous
// path handling is answered exactly once whichever allocation fails, and every pool block
// comes back.
#include <gtest/gtest.h>

#include <chrono>

#include "base/threads/answer_threads.h"
#include "handle_test_support.h"
#include "pool_fixture.h"
#include "scan/handling/jz_handle_task_mgr.h"

namespace handle_testing {
namespace {

class HandleOutOfMemoryTest : public testing_support::PoolFixture {};

TEST_F(HandleOutOfMemoryTest, PathRequestIsAnsweredOnceWhicheverAllocationFails) {
  // Past the last allocation of one request the failure arms nothing any more.
  for (long failing = 1; failing <= 40; ++failing) {
    {
      ScriptedLocalEngine engine;
      CJzHandleTaskMgr manager;
      ASSERT_TRUE(manager.Init());
      Answers answers;
      FailAt(failing);
      manager.ASyncHandleFile("/samples/oom", answers.Callback(1));
      ASSERT_TRUE(answers.WaitFor(1)) << failing;
      FailAt(0);
      manager.Uninit();
      ASSERT_TRUE(WaitForAnswerThreads(std::chrono::seconds(30)));
      std::vector<Answers::Answer> got = answers.Get();
      EXPECT_EQ(got.size(), 1u) << failing;
      if (got[0].result != nullptr) got[0].result->Release();
    }
    EXPECT_EQ(Outstanding(), baseline) << "pool blocks leaked with allocation " << failing;
  }
}

}  // namespace
}  // namespace handle_testing
