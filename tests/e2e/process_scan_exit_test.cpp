// A host that ends while the ptrace reader copies a target, by returning from main with the
// scan in flight or killed with SIGKILL: either way its target is left detached, not
// stopped, and running. The host is a child process of the test, the target another one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "pipeline_root.h"
#include "procmem_probe.h"
#include "target_process.h"

namespace {

using procmem_test::TargetProcess;

// A copy of this much executable memory, one PEEKDATA per word, lasts well beyond the
// host's exit-time wait for its threads, so the host ends with the parse under way.
constexpr char kTargetMib[] = "64";
// Only a hang takes this long.
constexpr std::chrono::seconds kHostLimit{120};

// One run of the host, started on `target` and ended as `ending` says ("return" or "wait").
class ExitingHost {
 public:
  ExitingHost(const std::string& config, pid_t target, const char* ending) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return;
    read_fd_ = pipe_ends[0];
    const int write_fd = fcntl(pipe_ends[1], F_DUPFD, 100);  // no close-on-exec
    close(pipe_ends[1]);
    std::vector<std::string> words = {
        PROCESS_SCAN_EXIT_HOST, e2e::PipelineRoot::Get().path(), config,
        std::to_string(target), std::to_string(write_fd),        ending};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    close(write_fd);
  }
  ~ExitingHost() {
    if (pid_ > 0) testing_support::WaitForChild(pid_, std::chrono::seconds(0));
    if (read_fd_ >= 0) close(read_fd_);
  }
  ExitingHost(const ExitingHost&) = delete;
  ExitingHost& operator=(const ExitingHost&) = delete;

  pid_t pid() const { return pid_; }

  // True once the host reported that its parse has begun.
  bool WaitForParsing() {
    std::string report;
    for (;;) {
      struct pollfd ready = {read_fd_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(kHostLimit.count() * 1000)) <= 0) return false;
      char byte = 0;
      if (read(read_fd_, &byte, 1) != 1) return false;
      if (byte == '\n') return report == "parsing";
      report.push_back(byte);
    }
  }

  // The host's wait status once it ended.
  int Reap() {
    const int status = testing_support::WaitForChild(pid_, kHostLimit);
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_ = 0;
  int read_fd_ = -1;
};

TEST(HostEndingDuringAPtraceParse, LeavesTheTargetDetachedAndRunning) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  e2e::PipelineRoot& root = e2e::PipelineRoot::Get();
  root.WriteProfile();
  const std::string config = root.WriteConfig("exit_parse.ini", {{"use_process_vm_readv", "0"}});
  for (const char* ending : {"return", "wait"}) {
    SCOPED_TRACE(ending);
    TargetProcess target;
    ASSERT_TRUE(target.Start({"--exec-mib", kTargetMib}));
    ExitingHost host(config, target.pid(), ending);
    ASSERT_GT(host.pid(), 0);
    ASSERT_TRUE(host.WaitForParsing());
    const bool killed = std::string(ending) == "wait";
    if (killed) {
      EXPECT_TRUE(procmem_test::IsThreadOf(host.pid(), procmem_test::TracerOf(target.pid())))
          << "the parse is under way";
      kill(host.pid(), SIGKILL);
    }
    const int status = host.Reap();
    if (killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // It answers on its pipe, so it runs; then it is neither traced nor stopped.
    EXPECT_NE(target.Counts().first, -1);
    EXPECT_EQ(procmem_test::TracerOf(target.pid()), 0);
    const char state = procmem_test::ProcessState(target.pid());
    EXPECT_NE(state, 'T');
    EXPECT_NE(state, 't');
  }
}

}  // namespace
