// Log thresholds from "jzlog.dat" and what reaches the log object. The thresholds are
// read once per process, so every case runs in a child process over a private SDK root.
// A "jzlog.dat" that is no regular file is never waited on, and only its first MiB is read.
#include "base/logging/logger.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/loader/bring_up.h"
#include "special_files.h"
#include "standin_access.h"
#include "temp_sdk_root.h"

namespace {

using testing_support::TempSdkRoot;

// PretendLibraryIsAt takes a plain function pointer, so the root cannot be captured and travels
// through this global instead. It is set in the child only and stays null in the parent.
const TempSdkRoot* current_root = nullptr;
std::string CurrentLibrary() { return current_root->LibraryPath(); }

// Runs `write_lines` in a child process whose library lies in `root`, and answers the
// log file the stand-in log object wrote there.
std::string LogOfChild(const TempSdkRoot& root, void (*write_lines)()) {
  // A child starts as a copy of the parent's memory. Nothing in this file logs or brings the
  // library up in the parent, so every child reads its own "jzlog.dat" afresh.
  pid_t child = fork();
  if (child == 0) {
    current_root = &root;
    testing_support::PretendLibraryIsAt(&CurrentLibrary);
    write_lines();
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time.
    _exit(0);
  }
  // -1 does not count as a normal exit. If fork fails, waitpid has no child to report, the status
  // stays -1 and the expectation below fails.
  int status = -1;
  waitpid(child, &status, 0);
  // Exit code 2 means that the bring-up failed, 3 that the lines were not written in time and 4
  // that the log object saw the wrong levels. The check is not fatal, so the caller still gets the
  // log to print.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return root.Read("log/module.jzsdk.log");
}

// The number in each text is the highest threshold that still lets that line through: at 35 the
// error line is written, at 36 it is not.
void WriteOneLinePerLevel() {
  if (InitBase() != 1) _exit(2);
  CLogStream<LOG_DEBUG>() << L"debug line " << 25 << L"\n";
  CLogStream<LOG_INFO>() << L"info line " << 30 << L"\n";
  CLogStream<LOG_ERROR>() << L"error line " << 35 << L"\n";
  UninitBase();
}

// One content of "jzlog.dat" and the lines expected to pass it. The name becomes part of the
// test's name, so it must be unique and hold no blanks.
struct ThresholdCase {
  const char* name;
  const char* jzlog;  // null: no file
  bool debug, info, error;
};

class LogThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(LogThresholdTest, WritesTheLinesItsThresholdLetsThrough) {
  const ThresholdCase& c = GetParam();
  TempSdkRoot root;
  ASSERT_TRUE(root.LinkStandIns());
  if (c.jzlog != nullptr) root.Write("jzlog.dat", c.jzlog);
  std::string log = LogOfChild(root, &WriteOneLinePerLevel);
  // The line end is part of the searched text, so this also checks that the streamed number is
  // complete and ends the line.
  EXPECT_EQ(log.find("debug line 25\n") != std::string::npos, c.debug) << log;
  EXPECT_EQ(log.find("info line 30\n") != std::string::npos, c.info) << log;
  EXPECT_EQ(log.find("error line 35\n") != std::string::npos, c.error) << log;
}

// The table below keeps only a pointer into this string, so it must live as long as the process.
// The second line would let the debug line through if it were read.
const std::string kLongLine = std::string(300, 'x') + "\nlog_level=25\n";

// Without a file only the info and error lines are written. A case that has a level-25 key but
// expects false, true, true therefore proves that the key was not taken.
INSTANTIATE_TEST_SUITE_P(
    JzlogVariants, LogThresholdTest,
    ::testing::Values(
        ThresholdCase{"NoFile", nullptr, false, true, true},
        ThresholdCase{"Level25", "log_level=25\n", true, true, true},
        ThresholdCase{"Level36", "log_level=36\n", false, false, false},
        ThresholdCase{"ModuleKeyWinsAfter", "log_level=35\nmodule.jzsdk_log_level=20\n", true, true,
                      true},
        ThresholdCase{"ModuleKeyWinsBefore", "module.jzsdk_log_level=40\nlog_level=20\n", false,
                      false, false},
        ThresholdCase{"LastLogLevelCounts", "log_level=35\nlog_level=25\n", true, true, true},
        ThresholdCase{"EmptyLineStops", "\nlog_level=25\n", false, true, true},
        ThresholdCase{"CarriageReturnLineGoesOn", "\r\nlog_level=25\n", true, true, true},
        ThresholdCase{"BlankBeforeEqualsIsAnotherKey", "log_level =25\n", false, true, true},
        ThresholdCase{"EmptyValueIsZero", "log_level=\n", true, true, true},
        ThresholdCase{"DigitsBeforeCarriageReturn", "log_level=35\r\n", false, false, true},
        ThresholdCase{"HashIsNoComment", "#log_level=25\n", false, true, true},
        ThresholdCase{"EqualToTheLevelIsWritten", "log_level=35\n", false, false, true},
        ThresholdCase{"LongFirstLineStops", kLongLine.c_str(), false, true, true}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return info.param.name; });

void WriteUnusualStatements() {
  if (InitBase() != 1) _exit(2);
  CLogStream<LOG_INFO>() << L"no line end";
  CLogStream<LOG_INFO>() << L"" << std::wstring();
  CLogStream<LOG_DEBUG>() << L"below the threshold\n";
  // std::hex stays in force within the statement until std::dec, so the same 255 comes out first
  // as "ff" and then as "255".
  CLogStream<LOG_ERROR>() << std::hex << 255 << L" " << std::dec << 255 << L"\n";
  UninitBase();
}

TEST(LogStatementTest, WritesWhatItGetsAndNothingForEmptyStatements) {
  TempSdkRoot root;
  ASSERT_TRUE(root.LinkStandIns());
  std::string log = LogOfChild(root, &WriteUnusualStatements);
  EXPECT_NE(log.find("no line end"), std::string::npos);
  // The text was streamed without a line end, and the logger must not add one.
  EXPECT_EQ(log.find("no line end\n"), std::string::npos);
  EXPECT_EQ(log.find("below the threshold"), std::string::npos);
  EXPECT_NE(log.find("ff 255\n"), std::string::npos);
}

void WriteBeforeAndAfterBringUp() {
  CLogStream<LOG_ERROR>() << L"before the base library is up\n";
  if (InitBase() != 1) _exit(2);
  CLogStream<LOG_ERROR>() << L"after the base library is up\n";
  UninitBase();
}

TEST(LogStatementTest, ALineBeforeTheBringUpDoesNotSilenceLaterLines) {
  TempSdkRoot root;
  ASSERT_TRUE(root.LinkStandIns());
  std::string log = LogOfChild(root, &WriteBeforeAndAfterBringUp);
  EXPECT_NE(log.find("after the base library is up\n"), std::string::npos) << log;
}

// Opening a FIFO for reading can block until a writer comes. The time limit turns such a hang into
// exit code 3, which LogOfChild reports.
void WriteOneLinePerLevelInTime() {
  if (!testing_support::ReturnsInTime(&WriteOneLinePerLevel)) _exit(3);
}

TEST(LogConfigFileTest, AFifoDeviceOrSocketIsTakenForAMissingFileAtOnce) {
  TempSdkRoot files;
  // The special files lie in a root of their own, declared outside the loop, so they outlive the
  // root that each round links to them.
  const testing_support::SpecialFiles special(files.path());
  ASSERT_TRUE(special.complete());
  for (const testing_support::SpecialFile& file : special.all()) {
    SCOPED_TRACE(file.kind);
    TempSdkRoot root;
    ASSERT_TRUE(root.LinkStandIns());
    // The link gives the special file the configuration's name. The expected log is that of the
    // NoFile case: no debug line, but the info line.
    ASSERT_EQ(symlink(file.path.c_str(), (root.path() + "jzlog.dat").c_str()), 0);
    const std::string log = LogOfChild(root, &WriteOneLinePerLevelInTime);
    EXPECT_EQ(log.find("debug line 25\n"), std::string::npos) << log;
    EXPECT_NE(log.find("info line 30\n"), std::string::npos) << log;
  }
}

// `bytes` bytes of lines that are neither empty nor key lines.
std::string Filler(size_t bytes) {
  // `bytes` must be at least 1, because the unsigned subtractions wrap at 0. For 450 the loop adds
  // three lines of 100 bytes and stops with 150 left, which become 149 letters and a line end.
  // Lines stay at 200 bytes or less, well below the 300 letters that stop the reading in
  // LongFirstLineStops.
  std::string text;
  while (bytes - text.size() > 200) text += std::string(99, 'a') + "\n";
  return text + std::string(bytes - text.size() - 1, 'a') + "\n";
}

TEST(LogConfigFileTest, OnlyTheFirstMiBIsReadAndALineItCutsIsNotReadAtAll) {
  const size_t limit = size_t(1) << 20;
  const std::string key = "log_level=25\n";
  struct Case {
    const char* name;
    std::string jzlog;
    bool debug;
  };
  // The limit is 1048576 bytes and the key line has 13. After 1048563 bytes of filler it ends
  // exactly at the limit. With one byte more only its line end falls behind the limit, and even
  // then the line must not count.
  const Case cases[] = {
      {"key line ending at the limit", Filler(limit - key.size()) + key, true},
      {"key line cut by the limit", Filler(limit - key.size() + 1) + key, false},
      {"key line behind the limit", Filler(limit) + key, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempSdkRoot root;
    ASSERT_TRUE(root.LinkStandIns());
    root.Write("jzlog.dat", c.jzlog);
    const std::string log = LogOfChild(root, &WriteOneLinePerLevel);
    EXPECT_EQ(log.find("debug line 25\n") != std::string::npos, c.debug) << log;
    EXPECT_NE(log.find("info line 30\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("jzlog.dat"), std::string::npos) << log;  // the logger writes no lines
  }
}

// A level-40 line before the bring-up makes the logger while no threshold can be read; the
// log object it sets up afterwards must still take the threshold of "jzlog.dat".
void WriteLineBeforeBringUpThenADebugLine() {
  const testing_support::StandIn module_base("modules/libmodule_base.so");
  CLogStream<static_cast<Logger::_LogLevel>(40)>() << L"before the base library is up\n";
  if (InitBase() != 1) _exit(2);
  CLogStream<LOG_DEBUG>() << L"debug line after the bring-up\n";
  // The log object must have been given level 25 once and level 30 not at all. The outcome leaves
  // the child as its exit code, since a failed expectation there would not reach the parent.
  const bool level_25 = module_base.Count("log.level.25") == 1;
  const bool level_30 = module_base.Count("log.level.30") == 0;
  UninitBase();
  _exit(level_25 && level_30 ? 0 : 4);
}

TEST(LogStatementTest, ALineBeforeTheBringUpLeavesTheLogObjectAtTheConfiguredLevel) {
  TempSdkRoot root;
  ASSERT_TRUE(root.LinkStandIns());
  root.Write("jzlog.dat", "log_level=25\n");
  const std::string log = LogOfChild(root, &WriteLineBeforeBringUpThenADebugLine);
  // The "[25]" in front shows that the line reached the log object with its own level.
  EXPECT_NE(log.find("[25] debug line after the bring-up\n"), std::string::npos) << log;
}

}  // namespace
