// The one-shot watchdog timer: it fires once on its own thread, never after an early
// destruction, and logs a failed wait.
#include "base/threads/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/error.hpp>
#include <memory>
#include <string>
#include <thread>

#include "log_capture.h"
#include "test_latch.h"

namespace {

using testing_support::Latch;
using testing_support::LogCapture;

const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

class TimerFiringTest : public ::testing::TestWithParam<unsigned long> {};

// Runs for 0 and for 1 second, so both an expiry due at once and one that has to be waited for are
// covered.
TEST_P(TimerFiringTest, FiresExactlyOnceOnItsOwnThread) {
  std::atomic<int> fired{0};
  std::thread::id fired_on;
  Latch expired;
  auto timer = std::make_unique<CTimer>(GetParam(), [&] {
    // fired_on is a plain variable, so it is written before the count-down, and the test reads it
    // only after the wait.
    fired_on = std::this_thread::get_id();
    ++fired;
    expired.CountDown();
  });
  const bool did_expire = expired.Wait();
  // The timer is destroyed before the checks, so a second firing at any moment up to its end would
  // be counted as well.
  timer.reset();

  EXPECT_TRUE(did_expire);
  EXPECT_EQ(fired, 1);
  EXPECT_NE(fired_on, std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(Seconds, TimerFiringTest, ::testing::Values(0ul, 1ul));

TEST(TimerTest, ATimerDestroyedBeforeItsTimeNeverFiresAndLogsNothing) {
  // The log is shared by the whole executable, so only the text added after this mark is searched.
  const size_t mark = LogCapture::Text().size();
  std::atomic<int> fired{0};
  for (int i = 0; i < 20; ++i) {
    CTimer timer(3600, [&] { ++fired; });
    if (i % 2 == 1) std::this_thread::yield();  // some at once, some a moment later
  }
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(LogCapture::TextSince(mark).find("time check fialed"), std::string::npos);
}

TEST(TimerTest, AFailedWaitIsLoggedAndFiresNothing) {
  const size_t mark = LogCapture::Text().size();
  std::atomic<int> fired{0};
  const boost::system::error_code aborted = boost::asio::error::operation_aborted;
  {
    CTimer timer(3600, [&] { ++fired; });
    // Calls the handler directly on the test's thread while the timer's own wait still has an hour
    // to run.
    timer.OnTimer(aborted);
  }
  EXPECT_EQ(fired, 0);
  // The error value follows the message without a blank: on Linux, where operation_aborted is 125,
  // the text reads "fialed125],msg[".
  EXPECT_NE(
      LogCapture::TextSince(mark).find("[35] time check fialed" + std::to_string(aborted.value()) +
                                       "],msg[" + aborted.message() + "]\n"),
      std::string::npos)
      << LogCapture::TextSince(mark);
}

}  // namespace
