// Handling through libjzsdk.so changes only the file its scan described, and never leaves a
// file half changed: a name replaced after the scan (by a symlink to identical bytes, or by
// another file) or swapped while the engine waits before its final check is refused with
// both files intact; a host killed in that wait leaves the archive as it was, at most with
// the aside file beside it; a host whose file-size limit stops the new archive being written
// is answered 1541 for the member and keeps the archive. Each case works in folders of its
// own: `work` holds the handled file and nothing else, `elsewhere` what the test moves out
// of its way.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "handling_pipeline_test.h"
#include "zip_sample.h"

namespace {

using e2e::Form;
using e2e::Handled;
using e2e::Timing;

using e2e::kCutFile;
using e2e::ThreeMemberZip;
// Long enough that the swap, made as soon as the aside file is written, comes first.
constexpr int kSwapDelayMs = 2000;
// The longest delay the engine takes: the host is killed long before its end.
constexpr int kKillDelayMs = 600000;

struct Folders {
  std::string work;
  std::string elsewhere;
};

// The case's folders under the test's root, made afresh.
Folders FreshFolders(e2e::PipelineRoot& root, const std::string& name) {
  const std::string base = root.path() + name + "/";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base + "work");
  std::filesystem::create_directories(base + "elsewhere");
  return {base + "work/", base + "elsewhere/"};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in `directory`, sorted.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The journal's one "handle" line, refusing `path` for `reason`.
std::vector<std::string> Refusal(const std::string& path, const std::string& reason) {
  return {"local handle " + path + " refused " + reason};
}

// Tells when a file of a directory is closed after being written: the engine's aside file,
// the only file written there, once it is complete. The engine then sleeps its
// "handle_delay_ms" before its final check of the name.
class AsideWritten {
 public:
  explicit AsideWritten(const std::string& directory)
      : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, directory.c_str(), IN_CLOSE_WRITE) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~AsideWritten() {
    if (fd_ >= 0) close(fd_);
  }
  AsideWritten(const AsideWritten&) = delete;
  AsideWritten& operator=(const AsideWritten&) = delete;

  // True once a file was closed after writing; false when `stop` held first or the
  // generous limit (a hang guard) passed.
  bool Wait(const std::function<bool()>& stop) {
    const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
    while (fd_ >= 0 && std::chrono::steady_clock::now() < give_up && !stop()) {
      pollfd ready{fd_, POLLIN, 0};
      alignas(inotify_event) char events[4096];
      if (poll(&ready, 1, 10) > 0 && read(fd_, events, sizeof events) > 0) return true;
    }
    return false;
  }

 private:
  int fd_;
};

// ---- The name replaced between the scan and handling ----

struct Replacement {
  const char* name;
  // Replaces `path`, which holds `original`; what it moves away goes to `elsewhere`.
  void (*replace)(const std::string& path, const std::string& elsewhere,
                  const std::string& original);
  const char* refusal;  // the reason the journal gives
  // Checks that what the replacement left is as it was.
  void (*intact)(const std::string& path, const std::string& elsewhere,
                 const std::string& original);
};

// Of the same size as `original`, other bytes.
std::string Altered(std::string original) {
  original.back() ^= 1;
  return original;
}

const Replacement kReplacements[] = {
    // Its target's digests are those of the scan: only the name's own file can tell.
    {"symlink to identical bytes",
     [](const std::string& path, const std::string& elsewhere, const std::string& original) {
       WriteFile(elsewhere + "identical", original);
       std::filesystem::remove(path);
       std::filesystem::create_symlink(elsewhere + "identical", path);
     },
     "not opened",
     [](const std::string& path, const std::string& elsewhere, const std::string& original) {
       EXPECT_EQ(e2e::ReadWholeFile(elsewhere + "identical"), original);
       ASSERT_TRUE(std::filesystem::is_symlink(path));
       EXPECT_EQ(std::filesystem::read_symlink(path), elsewhere + "identical");
     }},
    {"other regular file",
     [](const std::string& path, const std::string& elsewhere, const std::string& original) {
       std::filesystem::rename(path, elsewhere + "original");
       WriteFile(path, Altered(original));
     },
     "digests changed",
     [](const std::string& path, const std::string& elsewhere, const std::string& original) {
       EXPECT_EQ(e2e::ReadWholeFile(elsewhere + "original"), original);
       EXPECT_EQ(e2e::ReadWholeFile(path), Altered(original));
     }},
};

struct Content {
  const char* name;
  std::function<std::string(e2e::PipelineRoot&)> bytes;
  std::vector<long> members;  // the member statuses a refusal leaves
};

const Content kContents[] = {
    {"repairable file", [](e2e::PipelineRoot&) { return kCutFile; }, {}},
    {"detected file", [](e2e::PipelineRoot&) { return e2e::kEicar; }, {}},
    {"ZIP to repair", ThreeMemberZip, {JZ_STATUS_NOT_HANDLED, JZ_STATUS_NOT_HANDLED}},
};

struct ReplacedCase {
  const Replacement* replacement;
  const Content* content;
  Timing timing;
};
void PrintTo(const ReplacedCase& c, std::ostream* out) {
  *out << c.replacement->name << ", " << c.content->name;
}

class ReplacedAfterTheScanTest : public e2e::HandlingPipelineTest,
                                 public ::testing::WithParamInterface<ReplacedCase> {};

TEST_P(ReplacedAfterTheScanTest, HandlingIsRefusedAndLeavesBothFilesIntact) {
  const ReplacedCase& c = GetParam();
  StartBoth({{"package_found_virus_continue", "1"}});
  const Folders folders = FreshFolders(root, "replaced");
  const std::string original = c.content->bytes(root);
  ASSERT_FALSE(original.empty());
  const std::string path = folders.work + "sample";
  WriteFile(path, original);
  ScanResultRecord* record = lib.SyncScanFileA(path.c_str(), nullptr);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->detected, 1);
  c.replacement->replace(path, folders.elsewhere, original);

  const Handled handled = HandleScanned(record, c.timing);
  ASSERT_TRUE(handled.present);
  EXPECT_EQ(handled.handle_status, JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(handled.member_status, c.content->members);
  EXPECT_EQ(root.JournalLinesStartingWith("local handle "), Refusal(path, c.replacement->refusal));
  c.replacement->intact(path, folders.elsewhere, original);
  EXPECT_EQ(Names(folders.work), std::vector<std::string>{"sample"}) << "an aside file was left";
}

std::vector<ReplacedCase> ReplacedCases() {
  std::vector<ReplacedCase> cases;
  for (const Replacement& replacement : kReplacements)
    for (const Content& content : kContents)
      for (const Timing timing : {Timing::kSync, Timing::kAsync})
        cases.push_back({&replacement, &content, timing});
  return cases;
}

std::string TestName(std::string name) {
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}
std::string TimingName(Timing timing) { return timing == Timing::kSync ? "sync" : "async"; }
std::string FormName(Form form) { return form == Form::kByResult ? "by result" : "by path"; }

INSTANTIATE_TEST_SUITE_P(Replacements, ReplacedAfterTheScanTest,
                         ::testing::ValuesIn(ReplacedCases()),
                         [](const ::testing::TestParamInfo<ReplacedCase>& info) {
                           return TestName(std::string(info.param.replacement->name) + " " +
                                           info.param.content->name + " " +
                                           TimingName(info.param.timing));
                         });

// ---- Cases in each form and timing ----

struct FormCase {
  Form form;
  Timing timing;
};
void PrintTo(const FormCase& c, std::ostream* out) {
  *out << FormName(c.form) << " " << TimingName(c.timing);
}
std::vector<FormCase> FormCases() {
  std::vector<FormCase> cases;
  for (const Form form : {Form::kByResult, Form::kByPath})
    for (const Timing timing : {Timing::kSync, Timing::kAsync}) cases.push_back({form, timing});
  return cases;
}
std::string FormCaseName(const ::testing::TestParamInfo<FormCase>& info) {
  return TestName(FormName(info.param.form) + " " + TimingName(info.param.timing));
}

// ---- The name swapped while the engine waits before its final check ----

class NameSwappedTest : public e2e::HandlingPipelineTest,
                        public ::testing::WithParamInterface<FormCase> {};

TEST_P(NameSwappedTest, TheRepairIsRefusedAndNoAsideFileIsLeft) {
  StartBoth({}, {0, 0, kSwapDelayMs});
  const Folders folders = FreshFolders(root, "swapped");
  const std::string path = folders.work + "sample";
  WriteFile(path, kCutFile);
  AsideWritten aside(folders.work);
  std::atomic<bool> answered{false};
  bool swapped = false;
  std::thread swapper([&] {
    swapped = aside.Wait([&] { return answered.load(); });
    if (!swapped) return;
    std::filesystem::rename(path, folders.elsewhere + "moved");
    WriteFile(path, "other bytes");
  });
  const Handled handled = Handle(path, GetParam().form, GetParam().timing);
  answered = true;
  swapper.join();
  ASSERT_TRUE(swapped) << "no aside file was written";
  ASSERT_TRUE(handled.present);
  EXPECT_TRUE(handled.detected);
  EXPECT_EQ(handled.handle_status, JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(root.JournalLinesStartingWith("local handle "), Refusal(path, "name changed"));
  EXPECT_EQ(e2e::ReadWholeFile(folders.elsewhere + "moved"), kCutFile);
  EXPECT_EQ(e2e::ReadWholeFile(path), "other bytes");
  EXPECT_EQ(Names(folders.work), std::vector<std::string>{"sample"}) << "an aside file was left";
}

INSTANTIATE_TEST_SUITE_P(Forms, NameSwappedTest, ::testing::ValuesIn(FormCases()), FormCaseName);

// ---- Hosts of their own: killed mid-handling, or limited in the size of their files ----

class HandlingHostTest : public ::testing::TestWithParam<FormCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(root.library().Missing(), "");
    folders = FreshFolders(root, "host");
  }

  // Writes the profile with `handle_delay_ms` and a configuration reporting every infected
  // member, then starts the host on `file`; with `size_limit` > 0 its files are limited to
  // that many bytes. -1 when it could not be started.
  pid_t StartHost(const std::string& file, int handle_delay_ms, uint64_t size_limit = 0) {
    root.WriteProfile({0, 0, handle_delay_ms});
    const std::string config =
        root.WriteConfig("host.ini", {{"package_found_virus_continue", "1"}});
    root.ClearJournal();
    const std::string limit = std::to_string(size_limit);
    const std::string answer = AnswerFile();
    const pid_t host = fork();
    if (host == 0) {
      execl(HANDLING_SAFETY_HOST, HANDLING_SAFETY_HOST, root.path().c_str(), config.c_str(),
            GetParam().form == Form::kByPath ? "by-path" : "by-result",
            GetParam().timing == Timing::kSync ? "sync" : "async", file.c_str(), answer.c_str(),
            size_limit > 0 ? limit.c_str() : nullptr, static_cast<char*>(nullptr));
      _exit(127);
    }
    return host;
  }
  std::string AnswerFile() const { return folders.elsewhere + "answer.txt"; }

  e2e::PipelineRoot& root = e2e::PipelineRoot::Get();
  Folders folders;
};

// Only a hang takes this long.
constexpr std::chrono::seconds kHostLimit{120};

using KilledHostTest = HandlingHostTest;

TEST_P(KilledHostTest, TheArchiveStaysByteIdenticalWithAtMostTheAsideFileBesideIt) {
  const std::string original = ThreeMemberZip(root);
  ASSERT_FALSE(original.empty());
  const std::string path = folders.work + "archive.zip";
  WriteFile(path, original);
  AsideWritten aside(folders.work);
  const pid_t host = StartHost(path, kKillDelayMs);
  ASSERT_GT(host, 0);
  int status = -1;
  bool ended = false;  // the host ended by itself
  const bool written = aside.Wait([&] { return ended = waitpid(host, &status, WNOHANG) == host; });
  if (!ended) {
    kill(host, SIGKILL);
    status = testing_support::WaitForChild(host, kHostLimit);
  }
  ASSERT_TRUE(written) << "no aside file was written; host wait status " << status;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "wait status " << status;

  EXPECT_EQ(e2e::ReadWholeFile(path), original);
  const std::vector<std::string> left = Names(folders.work);
  EXPECT_LE(left.size(), 2u);
  EXPECT_NE(std::find(left.begin(), left.end(), "archive.zip"), left.end());
  EXPECT_TRUE(root.JournalLinesStartingWith("local handle ").empty()) << "handling went on";
}

INSTANTIATE_TEST_SUITE_P(Forms, KilledHostTest, ::testing::ValuesIn(FormCases()), FormCaseName);

using FileSizeLimitedHostTest = HandlingHostTest;

// Incompressible bytes: the archive of them, without its infected member, is still larger
// than the limit.
std::string Noise(size_t size) {
  std::mt19937 random(7);
  std::string noise(size, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  return noise;
}

TEST_P(FileSizeLimitedHostTest, TheMemberIsAnswered1541AndTheArchiveKept) {
  constexpr uint64_t kLimit = 64 << 10;
  const std::string original =
      e2e::ZipOf(root.path(), {{"noise.bin", Noise(256 << 10)}, {"eicar.com", e2e::kEicar}});
  ASSERT_GT(original.size(), 2 * kLimit);
  const std::string path = folders.work + "large.zip";
  WriteFile(path, original);
  const pid_t host = StartHost(path, 0, kLimit);
  ASSERT_GT(host, 0);
  const int status = testing_support::WaitForChild(host, kHostLimit);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;

  const Handled handled = e2e::HandledFromText(e2e::ReadWholeFile(AnswerFile()));
  ASSERT_TRUE(handled.present);
  EXPECT_TRUE(handled.detected);
  EXPECT_EQ(handled.handle_status, JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(handled.result_handle_status, JZ_STATUS_HANDLE_FAILED);
  const std::vector<long> not_written{JZ_STATUS_SUB_OPEN_WRITE_FAILED};
  EXPECT_EQ(handled.member_status, not_written);
  EXPECT_EQ(handled.result_member_status, not_written);
  EXPECT_EQ(root.JournalLinesStartingWith("local handle "), Refusal(path, "not written"));
  EXPECT_TRUE(e2e::ReadWholeFile(path) == original) << "the archive was changed";
  EXPECT_EQ(Names(folders.work), std::vector<std::string>{"large.zip"}) << "an aside file was left";
}

INSTANTIATE_TEST_SUITE_P(Forms, FileSizeLimitedHostTest, ::testing::ValuesIn(FormCases()),
                         FormCaseName);

}  // namespace
