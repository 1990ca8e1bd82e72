// The ptrace reader against targets that are signalled, stopped, exiting, not children,
// or the test itself: every parse leaves the target as it found it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "log_capture.h"
#include "procmem/process_readers.h"
#include "procmem_probe.h"
#include "target_process.h"

namespace {

using procmem_test::ProcessState;
using procmem_test::TargetProcess;
using procmem_test::TracerOf;
using testing_support::LogCapture;

const auto* const log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

// Each parse copies the whole target a word at a time, about a second without sanitizers.
constexpr int kParses = 4;

// Where the log stood when the last ParseOnce began.
size_t parse_log_mark = 0;

// What the last ParseOnce logged, to explain a parse that failed.
std::string ParseLog() { return LogCapture::TextSince(parse_log_mark); }

// One parse of `pid` with ptrace; its answer. Every stream is released.
bool ParseOnce(pid_t pid) {
  parse_log_mark = LogCapture::Text().size();
  ProcessStreamList streams;
  const bool parsed = ParseAllocMemory(static_cast<uint64_t>(pid), streams);
  for (auto& entry : streams) entry.first->Release();
  return parsed;
}

// True when `pid` is, within a generous wait, untraced and in a state other than
// stopped (`stopped` false) or in the stopped state (`stopped` true).
bool SettlesUntraced(pid_t pid, bool stopped) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const char state = ProcessState(pid);
    const bool is_stopped = state == 'T' || state == 't';
    if (TracerOf(pid) == 0 && is_stopped == stopped && (!stopped || state == 'T')) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until the target reports `usr1` handled signals; the last count seen.
long WaitForUsr1Count(TargetProcess& target, long usr1) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  long seen = -1;
  while (std::chrono::steady_clock::now() < give_up) {
    seen = target.Counts().first;
    if (seen == usr1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return seen;
}

TEST(ParseAllocMemory, SignalsRacingTheParsesAreAllHandled) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  // One SIGUSR1 at a time, the next once the target has handled it (a standard signal
  // sent while another is pending would merge with it); each count is asked for with a
  // SIGUSR2, which races the parses as well.
  constexpr long kSignals = 6;
  std::atomic<bool> signalling{true};
  long handled = 0;
  std::thread signaller([&] {
    for (long i = 0; i < kSignals && handled == i; ++i) {
      kill(target.pid(), SIGUSR1);
      handled = WaitForUsr1Count(target, i + 1);
    }
    signalling.store(false);
  });
  int parses = 0;
  int parsed = 0;
  std::string failures;
  while (signalling.load()) {
    ++parses;
    if (ParseOnce(target.pid())) {
      ++parsed;
    } else {
      failures += ParseLog();
    }
  }
  signaller.join();
  EXPECT_EQ(handled, kSignals);
  EXPECT_EQ(parsed, parses) << failures;
  EXPECT_TRUE(SettlesUntraced(target.pid(), false));
}

TEST(ParseAllocMemory, ReadsADoubleForkedTarget) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker", "--double-fork"}));
  ASSERT_NE(target.pid(), target.child());
  EXPECT_TRUE(ParseOnce(target.pid())) << ParseLog();
  EXPECT_TRUE(SettlesUntraced(target.pid(), false));
}

TEST(ParseAllocMemory, ChildExitingMidParseIsLeftForItsParent) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker", "--exit-after-ms", "50"}));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (kill(target.pid(), 0) == 0 && ProcessState(target.pid()) != 'Z' &&
         std::chrono::steady_clock::now() < give_up) {
    ParseOnce(target.pid());
  }
  const int status = target.Reap();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ParseAllocMemory, TargetWithAWriterThreadRunsOn) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker", "--writer-thread"}));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ParseOnce(target.pid())) << ParseLog();
  const long writes = target.Counts().second;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (target.Counts().second <= writes && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(target.Counts().second, writes);
  EXPECT_TRUE(SettlesUntraced(target.pid(), false));
}

TEST(ParseAllocMemory, OwnProcessIsRefusedOnStandardOutput) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  testing::internal::CaptureStdout();
  const bool parsed = ParseOnce(getpid());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(parsed);
  EXPECT_EQ(out.rfind("attch failed ", 0), 0u) << out;
  EXPECT_EQ(out.back(), '\n');
}

TEST(ParseAllocMemory, HostThreadReapingEveryChildDoesNotStallTheParse) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker", "--double-fork"}));
  target.Reap();  // the intermediate child; the tracee is then the only one to wait for
  std::atomic<bool> parsing{true};
  std::atomic<int> reports_taken{0};
  std::thread reaper([&] {
    while (parsing.load()) {
      int status = 0;
      if (waitpid(-1, &status, __WALL | WNOHANG) > 0) reports_taken.fetch_add(1);
      std::this_thread::yield();
    }
  });
  int parsed = 0;
  std::string failures;
  for (int i = 0; i < kParses; ++i) {
    if (ParseOnce(target.pid())) {
      ++parsed;
    } else {
      failures += ParseLog();
    }
  }
  parsing.store(false);
  reaper.join();
  EXPECT_EQ(parsed, kParses) << failures;
  EXPECT_TRUE(SettlesUntraced(target.pid(), false));
  RecordProperty("stop_reports_taken_by_the_reaper", reports_taken.load());
}

TEST(ParseAllocMemory, StoppedTargetStaysStopped) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  ASSERT_EQ(kill(target.pid(), SIGSTOP), 0);
  ASSERT_TRUE(SettlesUntraced(target.pid(), true));
  EXPECT_TRUE(ParseOnce(target.pid())) << ParseLog();
  EXPECT_TRUE(SettlesUntraced(target.pid(), true));
  // Still stopped a while later, and running once continued.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ProcessState(target.pid()), 'T');
  ASSERT_EQ(kill(target.pid(), SIGCONT), 0);
  EXPECT_TRUE(SettlesUntraced(target.pid(), false));
}

TEST(ParseAllocMemory, GonePidIsNotAttached) {
  TargetProcess target;
  ASSERT_TRUE(target.Start({}));
  const pid_t gone = target.pid();
  target.Stop();
  const size_t mark = LogCapture::Text().size();
  EXPECT_FALSE(ParseOnce(gone));
  EXPECT_TRUE(LogCapture::WaitFor(mark, "pid [" + std::to_string(gone) + "] No Infomation found"));
}

}  // namespace
