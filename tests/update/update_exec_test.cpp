// The external-updater runner over the stand-in "OfflineUpdate", in a product folder whose
// name holds a blank and a ';': exit meanings, Stop during a run, the watchdog, pid files
// that do not name the updater, and the waits.
#include "update/update_handle_exec.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "update/update_manage.h"
#include "update/update_worker.h"
#include "update_code_recorder.h"
#include "update_sdk_root.h"

namespace {

using testing_support::UpdateCodeRecorder;
using testing_support::UpdateSdkRoot;

const auto* environment = ::testing::AddGlobalTestEnvironment(new UpdateSdkRoot);

// "YYYY-MM-DD HH:MM:SS: DoUpdate over 24h,stopStack:", then "pstack PID" and a thread line.
bool IsStackDump(const std::string& dump) {
  const std::string shape = "####-##-## ##:##:##: DoUpdate over 24h,stopStack:\npstack #";
  if (dump.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(dump[i])) != 0;
    if (shape[i] == '#' ? !digit : dump[i] != shape[i]) return false;
  }
  return dump.find("\nthread ") != std::string::npos;
}

const char kFirstPassNow[] = "[update]\nfirst_autoupdate_time_limit=0\nautoupdate_interval=3600\n";

class UpdateExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UpdateSdkRoot::CopyUpdater();
    UpdateSdkRoot::Settings(kFirstPassNow);
    // An updater killed by an earlier test of this process leaves its pid file behind, which
    // PidFileWritten would take for this test's updater running.
    std::remove((UpdateSdkRoot::Root() + ".Offline_update_sdk.pid").c_str());
    // The full grace: an updater that ends on SIGUSR2 must be seen ended within it even on a
    // loaded machine under a sanitizer; only one that ignores the signal waits it out.
    CUpdateHandleExec::SetTimingsForTest(86400, std::chrono::seconds(3));
    mark_ = UpdateSdkRoot::Log().size();
  }
  void TearDown() override { CUpdateHandleExec::SetTimingsForTest(86400, std::chrono::seconds(3)); }

  static std::string Command(const char* kind) {
    return UpdateSdkRoot::Root() + "OfflineUpdate -u " + kind;
  }
  // Waits until the updater has written its pid file's line (the file exists, empty, from
  // its creation until the line is flushed).
  static bool PidFileWritten() {
    const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
    while (UpdateSdkRoot::Read(".Offline_update_sdk.pid").empty()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Waits until a child of this process runs the updater program.
  static bool UpdaterChildRunning() {
    const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
    while (std::chrono::steady_clock::now() < give_up) {
      for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        long parent = 0;
        if (stat >> pid >> name >> state >> parent && parent == getpid() &&
            name == "(OfflineUpdate)")
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  std::string LogSince() const { return UpdateSdkRoot::Log().substr(mark_); }

  size_t mark_ = 0;
  UpdateCodeRecorder recorder_;
};

struct ExitCase {
  const char* label;
  const char* conf;
  const char* main_line;  // what the main run logs after its command; null: code 1
};

const ExitCase kExitCases[] = {
    {"exit_0", "exit=0\n", " exit,code: 0"},
    {"exit_7", "exit=7\n", " exit,code: 7"},
    {"killed_by_a_signal", "signal=9\n", " exit exception code: 0"},
};

class UpdateExitTest : public UpdateExecTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(UpdateExitTest, AnExitOtherThanOneLogsTheCommandAndSendsNoCode) {
  UpdateSdkRoot::Write("OfflineUpdate.conf", GetParam().conf);
  CUpdateHandleExec handler;
  ASSERT_TRUE(handler.Init("a", "b"));
  handler.SetCallback(&recorder_);
  handler.Start();
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_, Command("viruslib") + GetParam().main_line));
  handler.Uninit();
  EXPECT_NE(LogSince().find(Command("main") + GetParam().main_line), std::string::npos);
  EXPECT_TRUE(recorder_.Codes().empty());
}

INSTANTIATE_TEST_SUITE_P(Exits, UpdateExitTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdateExecTest, ExitOneSendsCodeOneAfterTheMainRunAndTwoAfterTheVirusLibraryRun) {
  UpdateSdkRoot::Write("OfflineUpdate.conf", "exit=1\n");
  CUpdateHandleExec handler;
  ASSERT_TRUE(handler.Init("", ""));
  handler.SetCallback(&recorder_);
  handler.Start();
  EXPECT_EQ(recorder_.WaitFor(2), (std::vector<int>{1, 2}));
  handler.Uninit();
  EXPECT_EQ(LogSince().find("exit,code"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat((UpdateSdkRoot::Root() + "OfflineUpdate").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0111u);
}

TEST_F(UpdateExecTest, AHostThatReapsEveryChildCountsTheRunAsInstallingNothing) {
  UpdateSdkRoot::Write("OfflineUpdate.conf", "exit=1\n");
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &previous);
  CUpdateHandleExec handler;
  ASSERT_TRUE(handler.Init("", ""));
  handler.SetCallback(&recorder_);
  handler.Start();
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_, "system error,code: " + std::to_string(ECHILD)));
  handler.Uninit();
  sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_TRUE(recorder_.Codes().empty());
}

// Pid file contents while the updater hangs; a Stop ends the run in every case.
struct StopCase {
  const char* label;
  const char* conf;
  bool killed;  // the updater ignores SIGUSR2 and gets SIGKILL after the grace
};

const StopCase kStopCases[] = {
    {"own_pid", "hang=60\n", false},
    {"ignores_sigusr2", "hang=60\nignore_sigusr2=1\n", true},
    {"pid_file_empty", "hang=60\npid=\n", false},
    {"pid_file_absent", "hang=60\npid=-\n", false},
    {"pid_file_not_a_number", "hang=60\npid=abc\n", false},
};

class UpdateStopTest : public UpdateExecTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(UpdateStopTest, StopEndsTheRunningUpdaterWithoutACodeOrASecondCommand) {
  UpdateSdkRoot::Write("OfflineUpdate.conf", GetParam().conf);
  CUpdateHandleExec handler;
  ASSERT_TRUE(handler.Init("", ""));
  handler.SetCallback(&recorder_);
  handler.Start();
  // Without a pid file the run is seen in the process table instead.
  const bool pid_file = std::string(GetParam().conf).find("pid=-") == std::string::npos;
  ASSERT_TRUE(pid_file ? PidFileWritten() : UpdaterChildRunning());
  handler.Stop();
  const std::string log = LogSince();
  EXPECT_NE(log.find("Exit Update Process: "), std::string::npos);
  EXPECT_EQ(log.find("Terminate Update Process") != std::string::npos, GetParam().killed);
  EXPECT_EQ(log.find("-u viruslib"), std::string::npos);
  EXPECT_TRUE(recorder_.Codes().empty());
  handler.Uninit();
}

INSTANTIATE_TEST_SUITE_P(PidFiles, UpdateStopTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdateExecTest, APidFileNamingAnotherProcessIsLoggedAndThatProcessSurvives) {
  const pid_t bystander = fork();
  if (bystander == 0) {
    execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(bystander, 0);
  UpdateSdkRoot::Write("OfflineUpdate.conf", "hang=60\npid=" + std::to_string(bystander) + "\n");
  CUpdateHandleExec handler;
  ASSERT_TRUE(handler.Init("", ""));
  handler.Start();
  ASSERT_TRUE(PidFileWritten());
  handler.Uninit();
  EXPECT_EQ(kill(bystander, 0), 0);
  EXPECT_NE(LogSince().find("pid file names process " + std::to_string(bystander)),
            std::string::npos);
  kill(bystander, SIGKILL);
  testing_support::WaitForChild(bystander, std::chrono::seconds(5));
}

// The watchdog reaches the spawned updater whatever its pid file holds.
class UpdateWatchdogTest : public UpdateExecTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateWatchdogTest, TheWatchdogDumpsTheUpdatersStacksThenEndsIt) {
  UpdateSdkRoot::Settings(std::string(kFirstPassNow) + "sdk_update_self=0\n");
  UpdateSdkRoot::Write("OfflineUpdate.conf",
                       std::string("hang=60\nignore_sigusr2=1\n") + GetParam());
  std::remove((UpdateSdkRoot::Root() + "offlineupdate_stack.txt").c_str());
  CUpdateHandleExec::SetTimingsForTest(1, std::chrono::milliseconds(200));
  CJzUpdateManage manager;
  ASSERT_TRUE(manager.Init("", ""));
  manager.SetCallback(&recorder_);
  manager.Start();
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_, "OflineUpdate do Update over 24h, exit"));
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_, Command("main") + " exit exception code: 0"));
  manager.Uninit();
  const std::string log = LogSince();
  EXPECT_LT(log.find("OflineUpdate do Update over 24h, exit"), log.find("Exit Update Process: "));
  EXPECT_LT(log.find("Exit Update Process: "), log.find("Terminate Update Process"));
  const std::string dump = UpdateSdkRoot::Read("offlineupdate_stack.txt");
  EXPECT_TRUE(IsStackDump(dump)) << dump;
  EXPECT_TRUE(recorder_.Codes().empty());
}

INSTANTIATE_TEST_SUITE_P(PidFiles, UpdateWatchdogTest, ::testing::Values("", "pid=-\n"),
                         [](const auto& info) {
                           return std::string(*info.param != '\0' ? "no_pid_file" : "pid_file");
                         });

TEST_F(UpdateExecTest, WithoutTheUpdaterInitFailsAndTheVersionsStayEmpty) {
  std::remove((UpdateSdkRoot::Root() + "OfflineUpdate").c_str());
  CUpdateHandleExec handler;
  EXPECT_FALSE(handler.Init("", ""));
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_, "OfflineUpdate not exist"));
  EXPECT_STREQ(handler.GetBasicVersion(), "");
  EXPECT_STREQ(handler.GetEngineVersion(), "");
}

// An empty or relative product folder would take the program from the host's working
// directory: Init fails there, even with an "OfflineUpdate" in it, and leaves it alone.
TEST_F(UpdateExecTest, AnEmptyOrRelativeProductFolderFailsInitAndTouchesNothingInTheWorkingDir) {
  testing_support::UpdateTempDir working_dir;
  const std::string decoy = "#!/bin/sh\nexit 1\n";
  working_dir.Write("OfflineUpdate", decoy);
  working_dir.Write("relative/OfflineUpdate", decoy);
  chmod((working_dir / "OfflineUpdate").c_str(), 0755);
  chmod((working_dir / "relative/OfflineUpdate").c_str(), 0755);
  const std::string root = getenv("NRX_SDKROOTPATH");
  const std::filesystem::path previous_dir = std::filesystem::current_path();
  std::filesystem::current_path(working_dir.path());
  for (const char* product_dir : {"", "relative/"}) {
    SCOPED_TRACE(product_dir);
    const size_t mark = UpdateSdkRoot::Log().size();
    setenv("NRX_SDKROOTPATH", product_dir, 1);
    CUpdateHandleExec handler;
    const bool initialised = handler.Init("", "");
    setenv("NRX_SDKROOTPATH", root.c_str(), 1);
    EXPECT_FALSE(initialised);
    EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark, "[35] OfflineUpdate not exist"));
  }
  std::filesystem::current_path(previous_dir);
  for (const char* program : {"OfflineUpdate", "relative/OfflineUpdate"}) {
    struct stat info {};
    ASSERT_EQ(stat((working_dir / program).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u) << program;
  }
}

TEST_F(UpdateExecTest, InitReadsBothVersionsOfTheConfigurationFolder) {
  UpdateSdkRoot::Write("conf/basicupdateinfo.json", R"({"antivirussdk_client":{"version":"1.5"}})");
  UpdateSdkRoot::Write("conf/engineupdateinfo.json", R"({"torvan_pldar_virus":{"version":7}})");
  CUpdateHandleExec handler;
  ASSERT_TRUE(handler.Init("", ""));
  EXPECT_STREQ(handler.GetBasicVersion(), "1.5");
  EXPECT_STREQ(handler.GetEngineVersion(), "");
  handler.Uninit();
  EXPECT_STREQ(handler.GetBasicVersion(), "");
  std::remove((UpdateSdkRoot::Root() + "conf/basicupdateinfo.json").c_str());
  std::remove((UpdateSdkRoot::Root() + "conf/engineupdateinfo.json").c_str());
}

// The waits as the settings give them: negative counts as the default, zero stays zero.
struct WaitCase {
  const char* ini;
  uint64_t first;
  uint64_t next_after_10;
};

class UpdateWaitTest : public UpdateExecTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(UpdateWaitTest, TheWaitsFollowTheSettings) {
  UpdateSdkRoot::Settings(GetParam().ini);
  EXPECT_EQ(CUpdateWorker::FirstWait(), GetParam().first);
  EXPECT_EQ(CUpdateWorker::NextWait(10), GetParam().next_after_10);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UpdateWaitTest,
    ::testing::Values(
        WaitCase{"[update]\nfirst_autoupdate_time_limit=-5\nautoupdate_interval=-5\n", 600, 1800},
        WaitCase{"[update]\nfirst_autoupdate_time_limit=0\nautoupdate_interval=0\n", 0, 0},
        WaitCase{"[update]\nfirst_autoupdate_time_limit=2147483647\n", 2147483647, 1800},
        WaitCase{"[update]\n", 600, 1800}));

}  // namespace
