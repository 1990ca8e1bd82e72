// INrxLog of "module.base": the line format, the level filter, the module's file, rotation
// and concurrent writers. Each test logs under a scratch SDK root of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nrx_log.h"
#include "scratch_dir.h"
#include "standin_library.h"

namespace standin_test {
namespace {

// One parsed line: "<YYYY-MM-DD HH:MM:SS.mmm> [<level>] <text>".
struct LogLine {
  std::time_t seconds;  // the stamp as local time
  int level;
  std::string text;
};

// The stamp's layout: 'd' stands for a digit, anything else for itself.
constexpr char kStampPattern[] = "dddd-dd-dd dd:dd:dd.ddd";
// The terminating null is left out, so this is 23, the length of "YYYY-MM-DD HH:MM:SS.mmm".
constexpr size_t kStampLength = sizeof(kStampPattern) - 1;

// Checks the layout only, not the ranges: a month of 99 would pass. The length test comes first so
// that the loop never reads past the end of a short line.
bool HasStamp(const std::string& line) {
  if (line.size() < kStampLength) return false;
  for (size_t i = 0; i < kStampLength; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (kStampPattern[i] == 'd' ? !digit : line[i] != kStampPattern[i]) return false;
  }
  return true;
}

// One line without its "\n"; false when it does not have the format.
bool ParseLine(const std::string& line, LogLine* parsed) {
  // After the 23 characters of the stamp come " [", so the level's digits start at offset 25.
  if (!HasStamp(line) || line.compare(kStampLength, 2, " [") != 0) return false;
  const char* level = line.c_str() + kStampLength + 2;
  char* end = nullptr;
  // strtol takes a sign, which the test with level -100 needs. `end == level` means that there was
  // no number between the brackets.
  parsed->level = static_cast<int>(std::strtol(level, &end, 10));
  if (end == level || std::strncmp(end, "] ", 2) != 0) return false;
  parsed->text = end + 2;
  std::tm local{};
  // HasStamp has already proved that these positions hold digits, so stoi cannot throw here.
  // std::tm counts years from 1900 and months from 0.
  local.tm_year = std::stoi(line.substr(0, 4)) - 1900;
  local.tm_mon = std::stoi(line.substr(5, 2)) - 1;
  local.tm_mday = std::stoi(line.substr(8, 2));
  local.tm_hour = std::stoi(line.substr(11, 2));
  local.tm_min = std::stoi(line.substr(14, 2));
  local.tm_sec = std::stoi(line.substr(17, 2));
  // The stamp does not tell whether daylight saving time was in force; -1 leaves that for mktime
  // to work out.
  local.tm_isdst = -1;
  parsed->seconds = std::mktime(&local);
  return true;
}

// The lines of a log file, split after each "\n"; a line that does not have the format
// fails the test.
std::vector<LogLine> ParseLog(const std::string& contents) {
  std::vector<LogLine> lines;
  std::istringstream in(contents);
  // An empty file gives no lines at all, and a last line without "\n" is still returned, so tests
  // that care about the line end check the raw contents instead.
  for (std::string line; std::getline(in, line);) {
    LogLine parsed;
    if (ParseLine(line, &parsed)) {
      lines.push_back(parsed);
    } else {
      ADD_FAILURE() << "malformed line: " << line;
    }
  }
  return lines;
}

// Drops the stamps, which differ from run to run, so that a test can compare whole files by their
// texts and order.
std::vector<std::string> Texts(const std::vector<LogLine>& lines) {
  std::vector<std::string> texts;
  for (const LogLine& line : lines) texts.push_back(line.text);
  return texts;
}

class LogFileTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    ASSERT_FALSE(scratch_.path().empty());
    // The tests make the log directory themselves: a log object whose root lacks it answers -1 to
    // Write, as a test below expects.
    ASSERT_EQ(mkdir(LogDir().c_str(), 0755), 0);
    log_ = NewLog(scratch_.path().c_str());
    ASSERT_NE(log_, nullptr);
  }

  // A log object made while NRX_SDKROOTPATH is `root` (unset for null).
  static ObjectPtr<INrxLog> NewLog(const char* root) {
    // The override covers the creation alone. Writes made later still have to reach the scratch
    // directory, so the tests rely on the object keeping the root it was created with.
    ScopedSdkRoot scoped(root);
    return Create<INrxLog>(kModuleBase, IID_INrxLog);
  }

  std::string LogDir() const { return scratch_.path() + "log/"; }
  std::string LogOf(const char* module) const { return LogDir() + module + ".log"; }

  // Declared before log_, so the log object is released first, while its directory object is still
  // alive.
  ScratchDir scratch_;
  ObjectPtr<INrxLog> log_;
};

TEST_F(LogFileTest, line_is_local_time_stamp_level_and_text_in_utf8) {
  ASSERT_EQ(log_->SetModule(L"module.jzsdk", 0), NRX_S_OK);
  // std::time may lag the clock the stamp is read from by a tick; system_clock does not.
  const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // The answer counts characters, not bytes: 5 for "scan ", 2 Chinese characters, 10 for "
  // failed[7]" and the line end make 18.
  const int32_t written = log_->Write(L"scan \u4e2d\u6587 failed[7]\n", 35);
  const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());

  const std::string contents = ReadFile(LogOf("module.jzsdk"));
  const std::string text = "scan \xe4\xb8\xad\xe6\x96\x87 failed[7]";
  // "YYYY-MM-DD HH:MM:SS.mmm [35] " is 29 characters, then the 18 of the text.
  EXPECT_EQ(written, 29 + 18);
  // In bytes the two Chinese characters take three each, so the text is 5 + 6 + 10 = 21 and the
  // file 29 + 21 + 1 = 51, although Write answered 47.
  ASSERT_EQ(contents.size(), 29 + text.size() + 1);
  EXPECT_EQ(contents.back(), '\n');
  const std::vector<LogLine> lines = ParseLog(contents);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 35);
  EXPECT_EQ(lines[0].text, text);
  // All three times are whole seconds, so a line written within the same second as `before` or
  // `after` is equal to it; hence the inclusive bounds.
  EXPECT_GE(lines[0].seconds, before);
  EXPECT_LE(lines[0].seconds, after);
}

TEST_F(LogFileTest, text_is_written_as_given_without_an_added_line_end) {
  // No module has been set, so the line goes to default.log. The 29 is 23 for the stamp, then "
  // [30] " with 6.
  EXPECT_EQ(log_->Write(L"no end", 30), 29 + 6);
  const std::string contents = ReadFile(LogOf("default"));
  ASSERT_EQ(contents.size(), 29u + 6u);
  EXPECT_EQ(contents.substr(23), " [30] no end");
}

TEST_F(LogFileTest, a_file_name_that_is_not_utf8_is_written_as_its_own_bytes) {
  // U+DCE9 stands for the byte 0xE9 of a name that is not UTF-8.
  EXPECT_EQ(log_->Write(L"File[/data/caf\xDCE9.com]", 30), 29 + 20);
  // Characters and bytes agree here: 14 before the odd character, 1 for it and 5 after make 20,
  // because U+DCE9 turns back into one byte and not into a three-byte sequence.
  EXPECT_EQ(ReadFile(LogOf("default")).substr(29), "File[/data/caf\xE9.com]");
}

TEST_F(LogFileTest, lines_go_to_the_file_of_the_module_set_last) {
  // Written before any SetModule call, so it belongs in default.log. Each later name takes effect
  // with the next write and leaves the earlier files as they were.
  log_->Write(L"before\n", 30);
  ASSERT_EQ(log_->SetModule(L"module.jzsdk", 0), NRX_S_OK);
  log_->Write(L"named\n", 30);
  ASSERT_EQ(log_->SetModule(L"module.other", 0), NRX_S_OK);
  log_->Write(L"other\n", 30);

  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("default")))), std::vector<std::string>{"before"});
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("module.jzsdk")))), std::vector<std::string>{"named"});
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("module.other")))), std::vector<std::string>{"other"});
}

TEST_F(LogFileTest, invalid_module_name_is_refused_and_the_name_kept) {
  ASSERT_EQ(log_->SetModule(L"module.jzsdk", 0), NRX_S_OK);
  // In order: no name, an empty one, one that climbs out of the log directory, one that names a
  // subdirectory, and a lone surrogate, which has no UTF-8 form.
  const wchar_t* const kInvalid[] = {nullptr, L"", L"../escaped", L"sub/module", L"\xD800"};
  for (const wchar_t* name : kInvalid) {
    SCOPED_TRACE(TraceText(name));
    EXPECT_EQ(log_->SetModule(name, 0), NRX_E_INVALIDARG);
  }
  // The line landing in module.jzsdk.log shows that five refusals in a row did not disturb the
  // name set before them.
  log_->Write(L"kept\n", 30);
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("module.jzsdk")))), std::vector<std::string>{"kept"});
  // "../escaped" joined to the log directory would name this file, one level above it.
  EXPECT_FALSE(Exists(scratch_.path() + "escaped.log"));
}

struct LevelCase {
  int32_t level;
  bool written;
};

TEST_F(LogFileTest, line_below_the_level_is_dropped_and_answers_zero) {
  // 29 and 30 sit on either side of the threshold, which is itself written. The -5 must be
  // compared as a signed number; taken as unsigned it would be huge and pass.
  const LevelCase kCases[] = {{25, false}, {29, false}, {30, true}, {35, true}, {-5, false}};
  ASSERT_EQ(log_->SetLevel(30), NRX_S_OK);
  std::vector<std::string> expected;
  for (const LevelCase& entry : kCases) {
    SCOPED_TRACE(entry.level);
    const std::string text = "level " + std::to_string(entry.level);
    // Widening character by character is enough because the text is plain ASCII.
    const std::wstring wide(text.begin(), text.end());
    const int32_t answer = log_->Write((wide + L"\n").c_str(), entry.level);
    if (entry.written) {
      EXPECT_GT(answer, 0);
      expected.push_back(text);
    } else {
      EXPECT_EQ(answer, 0);
    }
  }
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("default")))), expected);
}

TEST_F(LogFileTest, before_set_level_every_level_is_written) {
  // Until SetLevel is called there is no lower bound, not even zero.
  for (int32_t level : {-100, 0, 25}) {
    EXPECT_GT(log_->Write(L"line\n", level), 0) << level;
  }
  const std::vector<LogLine> lines = ParseLog(ReadFile(LogOf("default")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, -100);
}

// Lines of 40 bytes: a 29-byte prefix, "line NN\n" and three blanks.
std::wstring RotationLine(int n) {
  // The text is 11 characters and a terminator, which fits in 16. %02d keeps the width constant
  // for numbers up to 99; a third digit would break the 40-byte arithmetic of the rotation tests.
  wchar_t text[16];
  swprintf(text, 16, L"line %02d   \n", n);
  return text;
}

TEST_F(LogFileTest, file_that_would_pass_max_size_is_renamed_to_dot_1_and_restarted) {
  NrxLogConfig config{0, 7, 0, 80};  // room for exactly two 40-byte lines
  ASSERT_EQ(log_->SetConfig(&config), NRX_S_OK);
  for (int n = 1; n <= 7; ++n) {
    ASSERT_GT(log_->Write(RotationLine(n).c_str(), 30), 0) << n;
  }
  // 1-2, 3-4 and 5-6 each filled a file; the last rotation replaced 3-4 in ".1".
  const std::string current = ReadFile(LogOf("default"));
  const std::string rotated = ReadFile(LogOf("default") + ".1");
  EXPECT_EQ(Texts(ParseLog(rotated)), (std::vector<std::string>{"line 05   ", "line 06   "}));
  EXPECT_EQ(Texts(ParseLog(current)), std::vector<std::string>{"line 07   "});
  // Two lines fill the file to 80 bytes exactly, which is still allowed. Only the third, which
  // would bring it to 120, causes the rotation.
  EXPECT_EQ(rotated.size(), 80u);
  EXPECT_FALSE(Exists(LogOf("default") + ".2"));
}

TEST_F(LogFileTest, line_longer_than_max_size_still_goes_whole_into_a_new_file) {
  NrxLogConfig config{0, 7, 0, 50};
  ASSERT_EQ(log_->SetConfig(&config), NRX_S_OK);
  // This line takes 29 + 6 = 35 bytes. The next needs 29 + 101 = 130, more than the limit of 50
  // even in an empty file, so it rotates this one out and is then written without being cut.
  log_->Write(L"short\n", 30);
  const std::wstring long_text(100, L'x');
  ASSERT_GT(log_->Write((long_text + L"\n").c_str(), 30), 0);
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("default") + ".1"))), std::vector<std::string>{"short"});
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("default")))),
            std::vector<std::string>{std::string(100, 'x')});
}

TEST_F(LogFileTest, empty_file_is_not_rotated_over_the_older_one) {
  // The 51-byte line passes the limit of 10 by itself, but the current file has nothing to save.
  // Renaming it would replace the older log with an empty file.
  scratch_.Write("log/default.log", "");
  scratch_.Write("log/default.log.1", "older");
  NrxLogConfig config{0, 7, 0, 10};
  ASSERT_EQ(log_->SetConfig(&config), NRX_S_OK);
  ASSERT_GT(log_->Write(L"longer than ten bytes\n", 30), 0);
  EXPECT_EQ(ReadFile(LogOf("default") + ".1"), "older");
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("default")))),
            std::vector<std::string>{"longer than ten bytes"});
}

TEST_F(LogFileTest, zero_max_size_never_rotates) {
  NrxLogConfig config{0, 7, 0, 0};
  ASSERT_EQ(log_->SetConfig(&config), NRX_S_OK);
  // Ten lines make 400 bytes, all of which must stay in one file.
  for (int n = 1; n <= 10; ++n) log_->Write(RotationLine(n).c_str(), 30);
  EXPECT_EQ(ParseLog(ReadFile(LogOf("default"))).size(), 10u);
  EXPECT_FALSE(Exists(LogOf("default") + ".1"));
  EXPECT_EQ(log_->SetConfig(nullptr), NRX_E_INVALIDARG);
}

// The file stays open between lines; each line still goes to whatever the path names then.
TEST_F(LogFileTest, a_log_removed_or_moved_aside_between_lines_is_written_anew_at_its_path) {
  ASSERT_GT(log_->Write(L"first\n", 30), 0);
  // On POSIX a removed file lives on while a descriptor is open, so a write through the old
  // descriptor would succeed and yet be lost to the path.
  ASSERT_EQ(std::remove(LogOf("default").c_str()), 0);
  ASSERT_GT(log_->Write(L"after removal\n", 30), 0);
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("default")))), std::vector<std::string>{"after removal"});

  ASSERT_EQ(std::rename(LogOf("default").c_str(), (LogDir() + "moved.log").c_str()), 0);
  // Now the path exists again but names a different file, so checking only that something is there
  // would not be enough to notice the change.
  scratch_.Write("log/default.log", "");
  ASSERT_GT(log_->Write(L"after replacement\n", 30), 0);
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogOf("default")))),
            std::vector<std::string>{"after replacement"});
  // The moved file must not have received the third line.
  EXPECT_EQ(Texts(ParseLog(ReadFile(LogDir() + "moved.log"))),
            std::vector<std::string>{"after removal"});
}

TEST_F(LogFileTest, write_that_cannot_reach_a_file_answers_minus_one) {
  EXPECT_EQ(log_->Write(nullptr, 30), -1);
  EXPECT_EQ(log_->Write(L"lone surrogate \xD800\n", 30), -1);
  // A text that is null or cannot be encoded is refused without leaving an empty file behind.
  EXPECT_FALSE(Exists(LogOf("default")));

  // This root exists but has no log directory. Creating the log object must still succeed; only
  // its writes fail. The same holds below with no root at all.
  ScratchDir no_log_dir;
  ObjectPtr<INrxLog> without_dir = NewLog(no_log_dir.path().c_str());
  ASSERT_NE(without_dir, nullptr);
  EXPECT_EQ(without_dir->Write(L"lost\n", 30), -1);

  ObjectPtr<INrxLog> without_root = NewLog(nullptr);
  ASSERT_NE(without_root, nullptr);
  EXPECT_EQ(without_root->Write(L"lost\n", 30), -1);
}

TEST_F(LogFileTest, concurrent_writers_each_line_lands_whole_once_while_settings_change) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  ASSERT_EQ(log_->SetModule(L"module.jzsdk", 0), NRX_S_OK);
  NrxLogConfig config{0, 7, 0, 0};
  // Each thread returns its own number of failed calls, so the result holds one entry per thread
  // and needs no shared counter.
  const std::vector<int> faults = RunOnThreads(kThreads, [this, &config](int thread) {
    int failed = 0;
    for (int n = 0; n < kLines; ++n) {
      if (thread == 0) {
        // Settings applied again, unchanged, while the others write.
        failed += log_->SetModule(L"module.jzsdk", 0) == NRX_S_OK ? 0 : 1;
        failed += log_->SetLevel(30) == NRX_S_OK ? 0 : 1;
        failed += log_->SetConfig(&config) == NRX_S_OK ? 0 : 1;
      }
      const std::wstring text =
          L"thread " + std::to_wstring(thread) + L" line " + std::to_wstring(n) + L"\n";
      failed += log_->Write(text.c_str(), 30) > 0 ? 0 : 1;
    }
    return failed;
  });
  EXPECT_EQ(faults, std::vector<int>(kThreads, 0));

  std::set<std::string> seen;
  for (const std::string& text : Texts(ParseLog(ReadFile(LogOf("module.jzsdk"))))) {
    // Every text carries its thread and line number, so a failed insert means that a line was
    // written twice.
    EXPECT_TRUE(seen.insert(text).second) << "twice: " << text;
  }
  // All 8 * 200 = 1600 texts must be there. A lost line lowers the count, and a torn one fails in
  // ParseLog or adds a text that nobody wrote.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace standin_test
