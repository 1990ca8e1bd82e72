// What loading the configuration writes to the log. Each case runs in a child process over
// a private SDK root, whose log file the stand-in log object writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/config/ini_reader.h"
#include "base/config/sdk_config.h"
#include "base/loader/bring_up.h"
#include "special_files.h"
#include "temp_sdk_root.h"

namespace {

using testing_support::TempSdkRoot;

// These tests look at the log a load leaves behind instead of at its answers. LogOfLoad writes an
// ini file into a temporary root and forks; the child brings the base library up, runs the load
// and shuts the library down, then the parent waits and reads the log from the same root. Two
// wrappers run this with CSdkConfig or with CIniReader alone. The pointer declared here is set
// only in the child: ChildLibrary is handed over as a plain function pointer, which cannot carry
// the root itself.
const TempSdkRoot* child_root = nullptr;
std::string ChildLibrary() { return child_root->LibraryPath(); }

// Writes `ini` as conf/test.ini, runs `load` on its path in a child process with the base
// library up from `root`, and answers the lines the child logged.
template <class Load>
std::string LogOfLoad(const TempSdkRoot& root, const std::string& ini, Load load) {
  root.Write("conf/test.ini", ini);
  const std::string path = root.path() + "conf/test.ini";
  // Only the child calls InitBase, so the parent stays without the library and the next case forks
  // from the same state.
  pid_t child = fork();
  if (child == 0) {
    // Has to be set before InitBase, because ChildLibrary reads the root through this pointer.
    child_root = &root;
    testing_support::PretendLibraryIsAt(&ChildLibrary);
    // _exit skips the exit handlers and stream buffers inherited from the parent, which would
    // otherwise run or be written twice. Code 2 reports a failed bring-up.
    if (InitBase() != 1) _exit(2);
    load(path.c_str());
    UninitBase();
    _exit(0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  // A crash or any exit code but 0 fails the case here. ASSERT cannot be used in a function that
  // returns a value, so the log is still answered.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return root.Read("log/module.jzsdk.log");
}

std::string LogOfStoreLoad(const std::string& ini) {
  TempSdkRoot root;
  EXPECT_TRUE(root.LinkStandIns());
  return LogOfLoad(root, ini, [](const char* path) { CSdkConfig().Init(path); });
}

std::string LogOfReaderLoad(const std::string& ini) {
  TempSdkRoot root;
  EXPECT_TRUE(root.LinkStandIns());
  return LogOfLoad(root, ini, [](const char* path) { CIniReader().Load(path); });
}

bool Has(const std::string& log, const std::string& text) {
  return log.find(text) != std::string::npos;
}

TEST(ConfLogTest, EachValueTakenOverIsLoggedInRegistrationOrder) {
  // The file gives the keys in another order than the one expected in the log: update_test_mode
  // stands first here but is logged last, and use_yak is logged before workerthread.
  std::string log = LogOfStoreLoad(
      "[debug]\nupdate_test_mode=1\n[scan]\nprivate_cloudquery_addr=host\nworkerthread=8\n"
      "use_yak=0\n[handle]\nworkerthread=9\n");
  const size_t use_yak = log.find("[30] key[use_yak],value[0]\n");
  const size_t workers = log.find("[30] key[workerthread],value[8]\n");
  const size_t address = log.find("[30] key[private_cloudquery_addr],value[host]\n");
  const size_t test_mode = log.find("[30] key[update_test_mode],value[1]\n");
  ASSERT_NE(use_yak, std::string::npos) << log;
  ASSERT_NE(workers, std::string::npos) << log;
  ASSERT_NE(address, std::string::npos) << log;
  ASSERT_NE(test_mode, std::string::npos) << log;
  EXPECT_LT(use_yak, workers);
  EXPECT_LT(workers, address);
  EXPECT_LT(address, test_mode);
  // The 9 stands under [handle], where workerthread is not looked up, so it must not be logged.
  EXPECT_FALSE(Has(log, "value[9]")) << log;
  EXPECT_TRUE(Has(log, "[30] erase span [")) << log;
  EXPECT_TRUE(Has(log, "]us\n")) << log;
}

TEST(ConfLogTest, DefaultsEmptyTextAndMinusOneLogNoValue) {
  // The file is valid, but empty text and -1 both count as no value, so no key line appears.
  std::string log = LogOfStoreLoad("[scan]\nprivate_cloudquery_addr=\nworkerthread=-1\n");
  EXPECT_FALSE(Has(log, "key[")) << log;
  EXPECT_FALSE(Has(log, "InValid Config")) << log;
  EXPECT_TRUE(Has(log, "erase span [")) << log;
}

TEST(ConfLogTest, AnInvalidFileIsLoggedAsAnError) {
  std::string log = LogOfStoreLoad("# nothing\n");
  EXPECT_TRUE(Has(log, "[35] InValid Config \n")) << log;
  EXPECT_TRUE(Has(log, "[30] erase span [")) << log;
  EXPECT_FALSE(Has(log, "key[")) << log;
}

TEST(ConfLogTest, AFileOfMoreThan1MiBIsRefusedWithALineNamingItAndTheLimit) {
  TempSdkRoot root;
  ASSERT_TRUE(root.LinkStandIns());
  const std::string log = LogOfLoad(root, "", [](const char* path) {
    // One byte over the limit, 1048577. This runs in the child after LogOfLoad wrote an empty file
    // at the same path; exit code 3 makes the parent's status check fail if the big file cannot be
    // made.
    if (!testing_support::WriteSparseFile(path, (uint64_t(1) << 20) + 1, "[scan]\na=1\n")) _exit(3);
    CSdkConfig().Init(path);
  });
  EXPECT_TRUE(Has(
      log, "[35] file[" + root.path() + "conf/test.ini] is larger than 1048576 bytes, not read\n"))
      << log;
  EXPECT_TRUE(Has(log, "[35] InValid Config \n")) << log;
}

struct UnreadCase {
  const char* name;
  std::string ini;
  const char* line;  // null: no line
};

class UnreadTextTest : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadTextTest, NamesTheFileAndTheLineWhereReadingStopped) {
  const UnreadCase& c = GetParam();
  std::string log = LogOfReaderLoad(c.ini);
  if (c.line == nullptr) {
    EXPECT_FALSE(Has(log, "config file[")) << log;
  } else {
    // The root's path differs from run to run, so the line is matched by its start, the end of the
    // path and the text behind it.
    EXPECT_TRUE(Has(log, std::string("[35] config file[")) && Has(log, "conf/test.ini]") &&
                Has(log, c.line))
        << log;
  }
}

// Line numbers count from 1. Line feeds at the very end hide no text and are not logged, while an
// empty line with text behind it is reported by its own number, such as 3 for the empty line
// before [update].
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadTextTest,
    ::testing::Values(UnreadCase{"ReadToTheEnd", "[scan]\na=1\n", nullptr},
                      UnreadCase{"TrailingLineFeedsLoseNothing", "[scan]\na=1\n\n\n", nullptr},
                      UnreadCase{"EmptyLineBeforeMoreText", "[scan]\na=1\n\n[update]\nb=2\n",
                                 "] parse ended at empty line[3], the rest is not read\n"},
                      UnreadCase{"EmptyFirstLine", "\n[scan]\n",
                                 "] parse ended at empty line[1], the rest is not read\n"},
                      UnreadCase{"NoLineFeedAtTheEnd", "[scan]\na=1\nb=2",
                                 "] last line[3] has no line feed and is not read\n"},
                      UnreadCase{"OneLineWithoutLineFeed", "[scan]",
                                 "] last line[1] has no line feed and is not read\n"}),
    [](const ::testing::TestParamInfo<UnreadCase>& info) { return info.param.name; });

}  // namespace
