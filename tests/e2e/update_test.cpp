// Updates end to end, for both update handlers, as a host meets them: an update staged with
// tools/jzsdk-publish is installed by the self-updater or by the stand-in "OfflineUpdate",
// reaches the host's update callback, and the engines reload while scans go on. The root is
// a full copy of the build's SDK root (the external handler sets its updater's mode), with
// its own configuration, log and published server folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jzsdk_library.h"
#include "scan_answers.h"
#include "temp_sdk_root.h"
#include "test_latch.h"
#include "wait_until.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::WaitUntil;

// The pattern the published signatures add, and the name it reports.
const std::string kNewPattern = "JZSDK-UPDATED-SIGNATURE";
const std::string kNewName = "Test.Updated.JzsdkSample";
constexpr int kScansInFlight = 16;

std::string HexOf(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) hex += std::string{kDigits[c >> 4], kDigits[c & 15]};
  return hex;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

size_t Occurrences(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// Whether the thread `tid` of this process is blocked (sleeping in the kernel).
bool IsBlocked(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'S';
}

// What the host's update callback sees and answers. The callback is a plain C function, so
// its state is process-wide.
struct HostUpdates {
  std::mutex mutex;
  std::vector<int> codes;
  int answer = 0;
  std::function<void(int code)> during;  // runs inside the callback, before it answers
  testing_support::Latch* code_2 = nullptr;

  void Reset(int new_answer, testing_support::Latch* latch) {
    std::lock_guard<std::mutex> lock(mutex);
    codes.clear();
    answer = new_answer;
    during = nullptr;
    code_2 = latch;
  }
  std::vector<int> Codes() {
    std::lock_guard<std::mutex> lock(mutex);
    return codes;
  }
};
HostUpdates host;

int HostUpdateCallback(int code) {
  std::function<void(int)> during;
  int answer;
  testing_support::Latch* latch;
  {
    std::lock_guard<std::mutex> lock(host.mutex);
    host.codes.push_back(code);
    during = host.during;
    answer = host.answer;
    latch = host.code_2;
  }
  if (during) during(code);
  if (code == 2 && latch != nullptr) latch->CountDown();
  return answer;
}

enum class Handler { kSelf, kExternal };

// The copied SDK root of this executable, its library opened from there once.
class UpdateRoot {
 public:
  static UpdateRoot& Get() {
    static UpdateRoot root;
    return root;
  }
  const std::string& path() const { return dir_.path(); }
  JzsdkLibrary& library() { return *library_; }
  std::string server() const { return path() + "server"; }

  // The sample configuration folder again, no update recorded, nothing published, the local
  // engine slowed a little so that scans are still in flight when the engines reload, and
  // "OfflineUpdate.conf" with the server folder and `offline_conf`; the configuration for
  // `handler` (the first pass at once), and its path.
  std::string Prepare(Handler handler, const std::string& offline_conf = "") {
    std::error_code ignored;
    fs::remove_all(server(), ignored);
    fs::remove_all(path() + "conf", ignored);
    fs::copy(testing_support::kSdkRoot + "conf", path() + "conf", fs::copy_options::recursive);
    log_mark_ = ReadFile(LogPath()).size();
    std::string profile = ReadFile(path() + "conf/JzEngConf.xml");
    const std::string anchor = "signatures=\"signatures.txt\"";
    profile.insert(profile.find(anchor) + anchor.size(), " scan_delay_ms=\"20\"");
    dir_.Write("conf/JzEngConf.xml", profile);
    dir_.Write("OfflineUpdate.conf", "source=" + server() + "\n" + offline_conf);

    std::istringstream sample(ReadFile(testing_support::kSdkRoot + "conf/jzsdk.ini"));
    std::ostringstream config;
    for (std::string line; std::getline(sample, line);) {
      const std::string key = line.substr(0, line.find('='));
      if (key == "first_autoupdate_time_limit") line = key + "=0";
      if (key == "autoupdate_interval") line = key + "=3600";
      if (key == "sdk_update_self") line = key + (handler == Handler::kSelf ? "=1" : "=0");
      if (key == "sdk_private_update") line = key + "=" + server();
      config << line << "\n";
    }
    dir_.Write("conf/test.ini", config.str());
    return path() + "conf/test.ini";
  }

  // Publishes the files of `files` (relative path → content) as `kind`'s update `version`.
  void Publish(const std::string& kind, const std::string& version,
               const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string staged = path() + "staged";
    std::error_code ignored;
    fs::remove_all(staged, ignored);
    for (const auto& file : files) {
      fs::create_directories(fs::path(staged + "/" + file.first).parent_path());
      std::ofstream(staged + "/" + file.first, std::ios::binary) << file.second;
    }
    const std::string command = std::string("'") + JZSDK_PUBLISH_TOOL + "' '" + server() + "' " +
                                kind + " " + version + " '" + staged + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The database update that adds kNewPattern.
  void PublishNewSignature(const std::string& version) {
    Publish("viruslib", version,
            {{"conf/signatures.txt", ReadFile(testing_support::kSdkRoot + "conf/signatures.txt") +
                                         "hex " + HexOf(kNewPattern) + " " + kNewName + "\n"}});
  }

  // Whether the library has logged `line` since the last Prepare.
  bool LogHas(const std::string& line) const {
    return ReadFile(LogPath()).find(line, log_mark_) != std::string::npos;
  }
  // Waits until it has; false when the generous limit passed first.
  bool WaitForLogLine(const std::string& line) const {
    return WaitUntil([&] { return LogHas(line); });
  }
  // Waits until every thread pool started since the last Prepare has logged its stop: a
  // release has stopped the scan manager, which it does after withdrawing from updates.
  bool WaitForEveryPoolStopped() const {
    return WaitUntil([&] {
      const std::string log = ReadFile(LogPath()).substr(log_mark_);
      const size_t starts = Occurrences(log, "] start [");
      return starts > 0 && Occurrences(log, "] stop\n") >= starts;
    });
  }
  std::string Journal() const { return ReadFile(path() + "log/jzupdate.journal"); }

 private:
  UpdateRoot() {
    for (const auto& entry : fs::directory_iterator(testing_support::kSdkRoot)) {
      const std::string name = entry.path().filename().string();
      if (name == "conf" || name == "log") continue;
      fs::copy(entry.path(), path() + name, fs::copy_options::recursive);
    }
    library_ = std::make_unique<JzsdkLibrary>(path() + "libjzsdk.so");
  }

  std::string LogPath() const { return path() + "log/module.jzsdk.log"; }

  testing_support::TempSdkRoot dir_;
  std::unique_ptr<JzsdkLibrary> library_;
  size_t log_mark_ = 0;  // the log's size at the last Prepare
};

class UpdateTest : public ::testing::TestWithParam<Handler> {
 protected:
  void SetUp() override {
    ASSERT_EQ(lib.Missing(), "");
    sample_ = root.path() + "updated_sample.bin";
    std::ofstream(sample_, std::ios::binary) << "before " << kNewPattern << " after";
  }
  void TearDown() override {
    lib.SetUpdateCallBack(nullptr);
    lib.Release(&kScanEngineId);
    host.Reset(0, nullptr);
  }

  void Start(const std::string& config) {
    ASSERT_EQ(lib.GetInstance(&kScanEngineId), 0);
    lib.SetUpdateCallBack(HostUpdateCallback);
    ASSERT_EQ(lib.Init(&kScanEngineId, config.c_str()), 0);
  }
  Answer ScanSample() { return ReadAnswer(lib.SyncScanFileA(sample_.c_str(), nullptr)); }
  // Waits until the sample is detected by the published signature.
  bool WaitForNewSignature() {
    const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
    for (;;) {
      const Answer answer = ScanSample();
      if (answer.detected && answer.virus == kNewName) return true;
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  static std::string Property(const char* key, JzsdkLibrary& library) {
    return Text(library.GetProperty(key));
  }

  UpdateRoot& root = UpdateRoot::Get();
  JzsdkLibrary& lib = root.library();
  std::string sample_;
};

// The host answers 0 to code 2: every engine reloads while 16 scans, sent from inside the
// callback, are in flight; each is answered once, and the published signature detects. The
// new version shows after a release that takes the base library down and a new Init.
TEST_P(UpdateTest, ADatabaseUpdateReachesTheHostAndReloadsTheEnginesWhileScansGoOn) {
  const std::string config = root.Prepare(GetParam());
  root.PublishNewSignature("2.0");
  testing_support::Latch code_2;
  host.Reset(0, &code_2);
  AsyncRequests requests(kScansInFlight);
  const std::string sample = sample_;
  host.during = [&](int code) {
    if (code != 2) return;
    for (int i = 0; i < kScansInFlight; ++i)
      lib.ASyncScanFileA(sample.c_str(), nullptr, &AsyncRequests::Deliver, requests.User(i));
  };
  Start(config);
  ASSERT_TRUE(code_2.Wait());
  ASSERT_TRUE(requests.WaitForAll());
  ASSERT_TRUE(WaitForNewSignature());
  EXPECT_EQ(host.Codes(), std::vector<int>{2});
  EXPECT_EQ(Property("jz_engine_version", lib), "");  // read at Init, before the update

  lib.Release(&kScanEngineId);
  for (int i = 0; i < kScansInFlight; ++i) EXPECT_EQ(requests.TimesAnswered(i), 1) << i;
  for (const auto& arrival : requests.InArrivalOrder()) EXPECT_EQ(arrival.second.status, 0);

  Start(config);
  EXPECT_EQ(Property("jz_engine_version", lib), "2.0");
  const Answer answer = ScanSample();
  EXPECT_TRUE(answer.detected);
  EXPECT_EQ(answer.virus, kNewName);
}

// Answering nonzero takes the update off the library's hands: nothing reloads until the next
// start.
TEST_P(UpdateTest, AHostThatHandlesTheUpdateItselfGetsNoReload) {
  const std::string config = root.Prepare(GetParam());
  root.PublishNewSignature("3.0");
  testing_support::Latch code_2;
  host.Reset(1, &code_2);
  Start(config);
  ASSERT_TRUE(code_2.Wait());
  ASSERT_TRUE(root.WaitForLogLine(
      "Module[2] upgrades are completed and handled by the business layer itself"));
  EXPECT_FALSE(ScanSample().detected);
  EXPECT_FALSE(root.LogHas("reload done "));
}

// A basic-module update that the host declines is only logged: the library cannot replace
// itself while loaded.
TEST_P(UpdateTest, ADeclinedBasicModuleUpdateAsksForARestart) {
  const std::string config = root.Prepare(GetParam());
  root.Publish("main", "5.0", {{"conf/basic_marker.txt", "basic module 5.0\n"}});
  host.Reset(0, nullptr);
  Start(config);
  ASSERT_TRUE(root.WaitForLogLine("basic module upgrades are completed , need reboot"));
  EXPECT_EQ(host.Codes(), std::vector<int>{1});
  EXPECT_EQ(ReadFile(root.path() + "conf/basic_marker.txt"), "basic module 5.0\n");
}

// A release from inside the callback would wait for that very callback: it is refused and
// logged, and the engine goes on scanning.
TEST_P(UpdateTest, AReleaseFromInsideTheCallbackIsIgnored) {
  const std::string config = root.Prepare(GetParam());
  root.PublishNewSignature("4.0");
  testing_support::Latch code_2;
  host.Reset(0, &code_2);
  host.during = [this](int) { lib.Release(&kScanEngineId); };
  Start(config);
  ASSERT_TRUE(code_2.Wait());
  ASSERT_TRUE(root.WaitForLogLine("Release in the update callback ignored"));
  ASSERT_TRUE(WaitForNewSignature());  // still the initialised process-wide engine
}

// A release on another thread while the host's callback runs waits for it to return, then
// stops everything: the callback holds until the test has seen that release blocked and
// not done.
TEST_P(UpdateTest, AReleaseDuringTheCallbackWaitsForItAndEnds) {
  const std::string config = root.Prepare(GetParam());
  root.PublishNewSignature("6.0");
  testing_support::Latch in_callback;
  testing_support::Latch let_callback_return;
  testing_support::Latch released;
  std::atomic<bool> callback_returned{false};
  std::atomic<pid_t> releaser_tid{0};
  host.Reset(0, nullptr);
  host.during = [&](int) {
    in_callback.CountDown();
    EXPECT_TRUE(let_callback_return.Wait());
    callback_returned = true;
  };
  Start(config);
  ASSERT_TRUE(in_callback.Wait());
  std::thread releaser([&] {
    releaser_tid = static_cast<pid_t>(syscall(SYS_gettid));
    lib.Release(&kScanEngineId);
    released.CountDown();
  });
  EXPECT_TRUE(WaitUntil([&] { return releaser_tid != 0 && IsBlocked(releaser_tid); }));
  EXPECT_FALSE(released.IsOpen());  // held by the callback
  EXPECT_FALSE(callback_returned);
  let_callback_return.CountDown();
  EXPECT_TRUE(released.Wait());
  releaser.join();
  EXPECT_TRUE(callback_returned);
  EXPECT_EQ(lib.Init(&kScanEngineId, config.c_str()), 1);  // released: no object left
}

INSTANTIATE_TEST_SUITE_P(BothHandlers, UpdateTest,
                         ::testing::Values(Handler::kSelf, Handler::kExternal),
                         [](const ::testing::TestParamInfo<Handler>& info) {
                           return info.param == Handler::kSelf ? "SelfUpdater" : "ExternalUpdater";
                         });

// A release while the external updater hangs in its run ends the run (SIGUSR2) and returns;
// no update code comes.
TEST(ExternalUpdaterTest, AReleaseDuringAHungRunEndsTheUpdaterAndReturns) {
  UpdateRoot& root = UpdateRoot::Get();
  JzsdkLibrary& lib = root.library();
  const std::string config = root.Prepare(Handler::kExternal, "hang=600\n");
  root.PublishNewSignature("7.0");
  host.Reset(0, nullptr);
  ASSERT_EQ(lib.GetInstance(&kScanEngineId), 0);
  lib.SetUpdateCallBack(HostUpdateCallback);
  ASSERT_EQ(lib.Init(&kScanEngineId, config.c_str()), 0);
  const std::string pid_file = root.path() + ".Offline_update_sdk.pid";
  const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
  while (ReadFile(pid_file).empty() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const pid_t updater = static_cast<pid_t>(std::atol(ReadFile(pid_file).c_str()));
  ASSERT_GT(updater, 0);

  lib.Release(&kScanEngineId);
  EXPECT_NE(kill(updater, 0), 0);  // ended and reaped
  EXPECT_TRUE(host.Codes().empty());
  lib.SetUpdateCallBack(nullptr);
}

// A release while the self-updater's pass is in flight (held reading a manifest that is a
// FIFO) waits for the pass to end, and no update code reaches the host.
TEST(SelfUpdaterTest, AReleaseDuringAPassWaitsForItAndNoCodeComes) {
  UpdateRoot& root = UpdateRoot::Get();
  JzsdkLibrary& lib = root.library();
  const std::string config = root.Prepare(Handler::kSelf);
  root.PublishNewSignature("9.0");
  const std::string manifest = root.server() + "/viruslib/manifest";
  const std::string published = ReadFile(manifest);
  ASSERT_EQ(std::remove(manifest.c_str()), 0);
  ASSERT_EQ(mkfifo(manifest.c_str(), 0600), 0);
  const size_t journal_mark = root.Journal().size();
  host.Reset(0, nullptr);
  ASSERT_EQ(lib.GetInstance(&kScanEngineId), 0);
  lib.SetUpdateCallBack(HostUpdateCallback);
  ASSERT_EQ(lib.Init(&kScanEngineId, config.c_str()), 0);
  // The write end opens without blocking only once the pass holds the read end.
  int writer = -1;
  ASSERT_TRUE(WaitUntil([&] {
    writer = open(manifest.c_str(), O_WRONLY | O_NONBLOCK);
    return writer >= 0;
  }));
  testing_support::Latch released;
  std::thread releaser([&] {
    lib.Release(&kScanEngineId);
    released.CountDown();
  });
  EXPECT_TRUE(root.WaitForEveryPoolStopped());
  EXPECT_FALSE(released.IsOpen());  // the pass still holds
  EXPECT_EQ(write(writer, published.data(), published.size()),
            static_cast<ssize_t>(published.size()));
  close(writer);
  EXPECT_TRUE(released.Wait());
  releaser.join();
  // The pass ended before the release returned, installing or not as the stop came late or
  // early ("installed" or "not installed"); a code it sent found no object to deliver to.
  EXPECT_NE(root.Journal().find("installed viruslib 9.0", journal_mark), std::string::npos);
  EXPECT_TRUE(host.Codes().empty());
  lib.SetUpdateCallBack(nullptr);
}

}  // namespace
}  // namespace e2e
