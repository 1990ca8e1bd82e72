// The task-count limiter: hand-over between threads, limits that switch it off, and the
// shutdown that sends waiting callers away.
#include "base/threads/task_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "test_latch.h"

namespace {

using testing_support::Latch;
using testing_support::LogCapture;

// Helper threads call Acquire on a limiter while the tests watch its answers, its log and whether
// a call has returned. True means the caller may go on; false means the limiter was shut down. A
// caller over the limit writes a log line, and tests wait for that line before they call Release
// or Shutdown, which avoids guessing with sleeps. Checks that could leave a test early stand
// before its threads start, because destroying an unjoined std::thread ends the process.
const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

// Stops before the number, so a test can search for any such line or append the limit it expects.
const std::string kOverLine = "[25] Tasks over the specified size[";

// Answers of `count` Acquire calls made on another thread. A call that still waits after
// the generous limit is sent away by Shutdown, so a fault ends as a failure, not a hang.
std::vector<bool> AcquireOnAnotherThread(CTaskLimiter& limiter, int count) {
  std::vector<bool> answers;
  Latch done;
  std::thread caller([&] {
    for (int i = 0; i < count; ++i) answers.push_back(limiter.Acquire());
    done.CountDown();
  });
  if (!done.Wait()) limiter.Shutdown();
  // The answers are written only by the caller thread, so they may be read once it has been
  // joined.
  caller.join();
  return answers;
}

class DisabledLimiterTest : public ::testing::TestWithParam<int> {};

TEST_P(DisabledLimiterTest, NeverWaitsCountsNothingAndLogsNothing) {
  // The captured log is shared by all tests, so only text after this mark belongs to this one.
  const size_t mark = LogCapture::Text().size();
  CTaskLimiter limiter(GetParam());
  EXPECT_EQ(AcquireOnAnotherThread(limiter, 100), std::vector<bool>(100, true));
  limiter.Release();
  EXPECT_EQ(LogCapture::TextSince(mark).find(kOverLine), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Limits, DisabledLimiterTest, ::testing::Values(0, -1, INT_MIN));

TEST(TaskLimiterTest, AReleaseWithNobodyWaitingFreesASlotForTheNextAcquire) {
  CTaskLimiter limiter(1);
  EXPECT_EQ(AcquireOnAnotherThread(limiter, 1), std::vector<bool>{true});
  limiter.Release();
  limiter.Release();  // unmatched: one slot more than the limit
  // From a limit of 1, one Acquire leaves 0 free slots and two releases make 2, so both calls pass
  // without waiting.
  EXPECT_EQ(AcquireOnAnotherThread(limiter, 2), std::vector<bool>(2, true));
}

TEST(TaskLimiterTest, TheCallerOverTheLimitLogsAndWaitsForARelease) {
  const size_t mark = LogCapture::Text().size();
  CTaskLimiter limiter(2);
  EXPECT_EQ(AcquireOnAnotherThread(limiter, 2), std::vector<bool>(2, true));
  EXPECT_EQ(LogCapture::TextSince(mark).find(kOverLine), std::string::npos);

  std::atomic<bool> returned{false};
  bool answer = false;
  std::thread third([&] {
    answer = limiter.Acquire();
    returned = true;
  });
  const bool logged = LogCapture::WaitFor(mark, kOverLine + "2]\n");
  // Read before Release, since afterwards the waiter may return at any moment.
  const bool returned_before_release = returned;
  limiter.Release();
  third.join();

  EXPECT_TRUE(logged) << LogCapture::TextSince(mark);
  EXPECT_FALSE(returned_before_release);
  EXPECT_TRUE(answer);
}

TEST(TaskLimiterTest, OneReleaseLetsExactlyOneOfTwoWaitersGo) {
  const size_t mark = LogCapture::Text().size();
  CTaskLimiter limiter(1);
  ASSERT_TRUE(limiter.Acquire());
  std::atomic<int> returned{0};
  Latch first_returned;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      // Counting comes before the latch, so the first waiter is already included when the test
      // wakes and reads the number.
      if (limiter.Acquire()) ++returned;
      first_returned.CountDown();
    });
  }
  const bool both_waited = LogCapture::WaitFor(mark, kOverLine, 2);
  limiter.Release();
  const bool one_went = first_returned.Wait();
  const int returned_after_one_release = returned;
  limiter.Release();
  for (std::thread& waiter : waiters) waiter.join();

  EXPECT_TRUE(both_waited);
  EXPECT_TRUE(one_went);
  EXPECT_EQ(returned_after_one_release, 1);
  EXPECT_EQ(returned, 2);
}

TEST(TaskLimiterTest, ConcurrentCallersNeverHoldMoreSlotsThanTheLimit) {
  constexpr int kLimit = 3;
  constexpr int kCallers = 8;
  constexpr int kRounds = 200;
  CTaskLimiter limiter(kLimit);
  std::atomic<int> holding{0};
  std::atomic<int> most_held{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        if (!limiter.Acquire()) {
          ++refused;
          continue;
        }
        const int now = ++holding;
        int most = most_held;
        // Raises the maximum without a lock. A failed exchange reloads most: with now at 3 and
        // most at 1, another thread's 2 causes a retry, while another thread's 3 ends the loop.
        while (now > most && !most_held.compare_exchange_weak(most, now)) {
        }
        std::this_thread::yield();
        // Must come before Release, or the next caller could count itself in while this one is
        // still counted, showing 4 holders for a limit of 3.
        --holding;
        limiter.Release();
      }
    });
  }
  for (std::thread& caller : callers) caller.join();

  EXPECT_EQ(refused, 0);
  EXPECT_LE(most_held, kLimit);
}

TEST(TaskLimiterTest, ShutdownSendsEveryWaiterAwayWithoutASlot) {
  const size_t mark = LogCapture::Text().size();
  constexpr int kWaiters = 3;
  // Held by pointer so that the test can destroy the limiter before it joins the waiters.
  auto limiter = std::make_unique<CTaskLimiter>(1);
  // Takes the only slot, so all three waiters have to wait.
  ASSERT_TRUE(limiter->Acquire());
  std::atomic<int> refused{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&] {
      if (!limiter->Acquire()) ++refused;
    });
  }
  const bool all_waited = LogCapture::WaitFor(mark, kOverLine, kWaiters);
  limiter->Shutdown();  // returns once nobody waits: the limiter may go
  const bool later_acquire = limiter->Acquire();
  limiter->Release();  // the slot held from before comes back harmlessly
  // The waiter threads may still be finishing here, so none may touch the limiter once Shutdown
  // has returned.
  limiter.reset();
  for (std::thread& waiter : waiters) waiter.join();

  EXPECT_TRUE(all_waited);
  EXPECT_EQ(refused, kWaiters);
  EXPECT_FALSE(later_acquire);
}

}  // namespace
