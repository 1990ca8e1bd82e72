// The ptrace reader against targets that are signalled, stopped, exiting, not children,
// or the test itself: every parse leaves the target as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "child_process.h"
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

// A child of the test that cannot stop for a tracer: it has made a child with
// CLONE_VFORK and sleeps in the kernel, where no interrupt reaches it, until that child
// ends. The vfork child ends on the first byte of the release pipe; its parent then
// writes one byte on the ran pipe and ends when the release pipe is closed.
class VforkParent {
 public:
  VforkParent() = default;
  VforkParent(const VforkParent&) = delete;
  VforkParent& operator=(const VforkParent&) = delete;
  ~VforkParent() {
    CloseRelease();
    if (pid_ > 0) testing_support::WaitForChild(pid_, std::chrono::seconds(10));
    for (int fd : {ran_[0], vforked_[0]}) {
      if (fd >= 0) close(fd);
    }
  }

  // Starts it; true once its vfork child is running, so that it is waiting for that child.
  bool Start() {
    if (pipe2(release_, O_CLOEXEC) != 0 || pipe2(ran_, O_CLOEXEC) != 0 ||
        pipe2(vforked_, O_CLOEXEC) != 0) {
      return false;
    }
    pid_ = fork();
    if (pid_ == 0) RunChild();
    close(release_[0]);
    close(ran_[1]);
    close(vforked_[1]);
    release_[0] = ran_[1] = vforked_[1] = -1;
    return pid_ > 0 && ReadByte(vforked_[0]);
  }
  // Ends the vfork child.
  bool ReleaseVforkChild() { return write(release_[1], "x", 1) == 1; }
  // Whether the parent wrote on its ran pipe (a bounded wait, a hang guard only).
  bool Ran() { return ReadByte(ran_[0]); }
  pid_t pid() const { return pid_; }

 private:
  // Only system calls here: the test may have other threads.
  [[noreturn]] void RunChild() {
    // The test's ends: the release pipe reaches its end once the test closes its own.
    close(release_[1]);
    close(ran_[0]);
    close(vforked_[0]);
    // Without CLONE_VM the child has a copy of the memory, as after fork, and the parent
    // still waits for it as for a vfork child.
    const long child = syscall(SYS_clone, CLONE_VFORK | SIGCHLD, nullptr, nullptr, nullptr, 0);
    char byte = 0;
    if (child == 0) {
      if (write(vforked_[1], "v", 1) != 1) _exit(1);
      _exit(read(release_[0], &byte, 1) == 1 ? 0 : 1);
    }
    if (child < 0 || write(ran_[1], "r", 1) != 1) _exit(1);
    while (read(release_[0], &byte, 1) > 0) {
    }
    // The vfork child was this process's child: reaped by its end.
    _exit(0);
  }
  static bool ReadByte(int fd) {
    struct pollfd ready = {fd, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, 10000) == 1 && read(fd, &byte, 1) == 1;
  }
  void CloseRelease() {
    if (release_[1] >= 0) close(release_[1]);
    release_[1] = -1;
  }

  pid_t pid_ = 0;
  int release_[2] = {-1, -1};
  int ran_[2] = {-1, -1};
  int vforked_[2] = {-1, -1};
};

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

// A target that cannot stop within the bound fails the parse and is still let go: once it
// can run again it runs, neither traced nor stopped by an interrupt left pending.
TEST(ParseAllocMemory, TargetThatCannotStopIsLeftUntracedAndRuns) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  VforkParent target;
  ASSERT_TRUE(target.Start());
  EXPECT_FALSE(ParseOnce(target.pid()));
  EXPECT_TRUE(ParseLog().find("there was an error waiting for the pid[" +
                              std::to_string(target.pid()) + "] to stop.") != std::string::npos)
      << ParseLog();
  EXPECT_EQ(TracerOf(target.pid()), 0);
  ASSERT_TRUE(target.ReleaseVforkChild());
  EXPECT_TRUE(target.Ran());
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
