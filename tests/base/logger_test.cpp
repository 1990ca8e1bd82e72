// Log thresholds from "jzlog.dat" and what reaches the log object. The thresholds are
// read once per process, so every case runs in a child process over a private SDK root.
#include "base/logger.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/bring_up.h"
#include "temp_sdk_root.h"

namespace {

using testing_support::TempSdkRoot;

const TempSdkRoot* current_root = nullptr;
std::string CurrentLibrary() { return current_root->LibraryPath(); }

// Runs `write_lines` in a child process whose library lies in `root`, and answers the
// log file the stand-in log object wrote there.
std::string LogOfChild(const TempSdkRoot& root, void (*write_lines)()) {
  pid_t child = fork();
  if (child == 0) {
    current_root = &root;
    testing_support::PretendLibraryIsAt(&CurrentLibrary);
    write_lines();
    _exit(0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return root.Read("log/module.jzsdk.log");
}

void WriteOneLinePerLevel() {
  if (InitBase() != 1) _exit(2);
  CLogStream<LOG_DEBUG>() << L"debug line " << 25 << L"\n";
  CLogStream<LOG_INFO>() << L"info line " << 30 << L"\n";
  CLogStream<LOG_ERROR>() << L"error line " << 35 << L"\n";
  UninitBase();
}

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
  EXPECT_EQ(log.find("debug line 25\n") != std::string::npos, c.debug) << log;
  EXPECT_EQ(log.find("info line 30\n") != std::string::npos, c.info) << log;
  EXPECT_EQ(log.find("error line 35\n") != std::string::npos, c.error) << log;
}

const std::string kLongLine = std::string(300, 'x') + "\nlog_level=25\n";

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
  CLogStream<LOG_ERROR>() << std::hex << 255 << L" " << std::dec << 255 << L"\n";
  UninitBase();
}

TEST(LogStatementTest, WritesWhatItGetsAndNothingForEmptyStatements) {
  TempSdkRoot root;
  ASSERT_TRUE(root.LinkStandIns());
  std::string log = LogOfChild(root, &WriteUnusualStatements);
  EXPECT_NE(log.find("no line end"), std::string::npos);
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

}  // namespace
