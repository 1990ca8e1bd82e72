// A host that exits with thousands of requests in flight and never releases the library:
// the exit-time teardown must end the library's threads before it destroys what they use.
// Each run is a child process; it must end with status 0 and without a sanitizer report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "../cloud/loopback_listener.h"
#include "pipeline_root.h"

namespace {

constexpr int kRuns = 20;
constexpr int kRequestsPerRun = 3000;
// Only a hang takes this long.
constexpr std::chrono::seconds kRunLimit{120};

struct RunOutcome {
  int wait_status = -1;
  bool hung = false;
  std::string errors;  // what the child wrote to stderr
};

// `to_handle`: a file the host also asks to have handled, each time it scans; empty: none.
RunOutcome RunHost(const std::string& root, const std::string& config,
                   const std::string& errors_file, int request_count,
                   const std::string& to_handle) {
  RunOutcome outcome;
  const std::string requests = std::to_string(request_count);
  pid_t child = fork();
  if (child == 0) {
    int errors = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors >= 0) dup2(errors, STDERR_FILENO);
    execl(EXIT_IN_FLIGHT_HOST, EXIT_IN_FLIGHT_HOST, root.c_str(), config.c_str(), requests.c_str(),
          to_handle.empty() ? nullptr : to_handle.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return outcome;
  const auto give_up = std::chrono::steady_clock::now() + kRunLimit;
  while (waitpid(child, &outcome.wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      outcome.hung = true;
      kill(child, SIGKILL);
      waitpid(child, &outcome.wait_status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream written(errors_file);
  outcome.errors.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
  return outcome;
}

// Runs the host `runs` times with `config`, `requests` and `to_handle`; each run must end
// normally.
void ExpectCleanExits(const std::string& config, int runs, int requests,
                      const std::string& to_handle = "") {
  e2e::PipelineRoot& root = e2e::PipelineRoot::Get();
  const std::string errors_file = root.path() + "host_errors.txt";
  for (int run = 1; run <= runs; ++run) {
    RunOutcome outcome = RunHost(root.path(), config, errors_file, requests, to_handle);
    EXPECT_FALSE(outcome.hung) << "run " << run;
    EXPECT_TRUE(WIFEXITED(outcome.wait_status))
        << "run " << run << " ended by signal "
        << (WIFSIGNALED(outcome.wait_status) ? WTERMSIG(outcome.wait_status) : 0) << "\n"
        << outcome.errors;
    if (WIFEXITED(outcome.wait_status)) {
      EXPECT_EQ(WEXITSTATUS(outcome.wait_status), 0) << "run " << run << "\n" << outcome.errors;
    }
    EXPECT_EQ(outcome.errors.find("Sanitizer"), std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("runtime error"), std::string::npos) << outcome.errors;
    if (::testing::Test::HasFailure()) break;  // one failing run says enough
  }
}

TEST(HostExitingWithRequestsInFlight, EveryRunEndsWithStatus0AndNoSanitizerReport) {
  e2e::PipelineRoot& root = e2e::PipelineRoot::Get();
  root.WriteProfile();
  ExpectCleanExits(root.WriteConfig("exit.ini"), kRuns, kRequestsPerRun);
}

// The handling pools too: a clean file, so that every request leaves it as it is.
TEST(HostExitingWithRequestsInFlight, HandlingRequestsInFlightEndWithStatus0Too) {
  e2e::PipelineRoot& root = e2e::PipelineRoot::Get();
  root.WriteProfile();
  ExpectCleanExits(root.WriteConfig("exit.ini"), kRuns, kRequestsPerRun,
                   root.WriteSample("exit-clean.txt", "nothing here\n"));
}

// The cloud query client's check waits (600 s: a teardown that waited it out would hang),
// or probes a listener that never answers, when the host exits: with requests in flight or
// without any.
TEST(HostExitingWithCloudChecksRunning, EveryRunEndsWithStatus0AndNoSanitizerReport) {
  e2e::PipelineRoot& root = e2e::PipelineRoot::Get();
  root.WriteProfile();
  root.WriteSample("conf/cloudquery.cfg.yaml", "timeout_ms: 1000\n");
  cloud_testing::LoopbackListener silent(false);
  for (const char* interval : {"600", "1"}) {
    const std::string config =
        root.WriteConfig("exit_cloud.ini", {{"usecloudquery", "1"},
                                            {"private_cloudquery_addr", silent.Endpoint()},
                                            {"check_cqonline_interval", interval}});
    for (int requests : {0, 100}) ExpectCleanExits(config, 3, requests);
  }
}

}  // namespace
