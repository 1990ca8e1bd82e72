// The example host jzscan as built into build/sdk/bin: its answers to bad command lines,
// to configurations it cannot read or start with, and where it looks for its default
// configuration. Each case runs the program in its own process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jzscan_run.h"
#include "temp_sdk_root.h"

namespace {

const std::string kJzscan = testing_support::kSdkRoot + "bin/jzscan";
const char kUsage[] =
    "usage: jzscan [--config FILE] [--mem] [--async[=N]] [--json] [--handle] PATH...";

// The message of an Init that answered 2 for `config`, the library being the one in the SDK
// root `root` (ending in '/').
std::string InitialisationFailed(const std::string& config,
                                 const std::string& root = testing_support::kSdkRoot) {
  return "jzscan: initialisation failed with status 2 (Initialization failure), configuration " +
         config + "; the library's log is in " + root + "log/\n";
}

// An SDK root at `root` with the build's stand-ins and library and a copy of jzscan in its
// bin folder, but no configuration; the program's path, or "" when it cannot be made.
std::string InstallJzscan(const testing_support::TempSdkRoot& root) {
  if (!root.LinkStandIns()) return "";
  // The program loads the library by its SONAME.
  std::filesystem::create_symlink(testing_support::kSdkRoot + "libjzsdk.so.1",
                                  root.path() + "libjzsdk.so.1");
  std::filesystem::create_directory(root.path() + "bin");
  const std::string program = root.path() + "bin/jzscan";
  std::filesystem::copy_file(kJzscan, program);
  return program;
}

class JzscanTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("clean.txt", "nothing to see here\n"); }

  e2e::JzscanRun Run(const std::vector<std::string>& arguments) {
    return e2e::RunJzscan(kJzscan, arguments, dir_.path());
  }
  std::string Path(const std::string& relative) const { return dir_.path() + relative; }

  testing_support::TempSdkRoot dir_;
};

TEST_F(JzscanTest, ArgumentErrorsExit2WithTheUsageLineAndScanNothing) {
  const std::string file = Path("clean.txt");
  const std::vector<std::vector<std::string>> command_lines = {
      {},                                   // nothing to scan
      {"--json"},                           // options only
      {"--bogus", file},                    // unknown long option
      {"-x", file},                         // unknown short option
      {"--json=1", file},                   // a value for a flag
      {"--config"},                         // missing value
      {"--async=0", file},                  // no request could ever be in flight
      {"--async=", file},                   // empty count
      {"--async=many", file},               // not a number
      {"--async=16x", file},                // trailing rubbish
      {"--async=-1", file},                 // negative
      {"--async=99999999999", file},        // beyond an unsigned count
      {"--types", "--handle", file},        // listing types handles nothing
      {"--handle-path", "--mem", file},     // handling by path reads no bytes
      {"--handle-path", "--handle", file},  // one way of handling at a time
  };
  for (const auto& arguments : command_lines) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    const e2e::JzscanRun run = Run(arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_NE(run.err.find(kUsage), std::string::npos) << shown << "\n" << run.err;
    EXPECT_EQ(run.out, "") << shown;
  }
}

TEST_F(JzscanTest, AConfigurationThatCannotBeReadExits2NamingIt) {
  const std::string absent = Path("conf/absent.ini");
  const std::string directory = Path("conf");
  for (const std::string& config : {absent, directory}) {
    const e2e::JzscanRun run = Run({"--config", config, Path("clean.txt")});
    EXPECT_EQ(run.status, 2) << config;
    EXPECT_EQ(run.err.rfind("jzscan: cannot read the configuration " + config + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.out, "") << config;
  }
}

// An INI file without a section can never start the scan pipeline, in every mode; the message
// gives Init's status and its text, the configuration and where the library's log is.
TEST_F(JzscanTest, AConfigurationThatCannotStartExits2WithTheInitialisationFailure) {
  dir_.Write("conf/empty.ini", "");
  const std::string config = "--config=" + Path("conf/empty.ini");
  const std::string failed = InitialisationFailed(Path("conf/empty.ini"));
  const std::vector<std::vector<std::string>> modes = {
      {config, Path("clean.txt")},
      {config, "--async", "--json", dir_.path()},
      {config, "--mem", "--async=2", Path("clean.txt")},
  };
  for (const auto& arguments : modes) {
    const e2e::JzscanRun run = Run(arguments);
    EXPECT_EQ(run.status, 2) << arguments[1];
    EXPECT_EQ(run.err, failed) << arguments[1];
    EXPECT_EQ(run.out, "") << arguments[1];
  }
}

// A copy of the program in a private SDK root: it loads the library from the root above
// its bin/ folder and reads that root's conf/jzsdk.ini unless told otherwise.
TEST_F(JzscanTest, TheDefaultConfigurationIsTheOneInTheSdkRootAboveTheProgram) {
  testing_support::TempSdkRoot root;
  const std::string program = InstallJzscan(root);
  ASSERT_FALSE(program.empty());

  e2e::JzscanRun run = e2e::RunJzscan(program, {Path("clean.txt")}, dir_.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("jzscan: cannot read the configuration " + root.path() +
                              "conf/jzsdk.ini: No such file or directory",
                          0),
            0u)
      << run.err;

  root.Write("conf/jzsdk.ini", "");
  run = e2e::RunJzscan(program, {Path("clean.txt")}, dir_.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, InitialisationFailed(root.path() + "conf/jzsdk.ini", root.path()));
}

// The sample configuration keeps the self-updater with no update source: a plain run starts
// the stand-in update plug-in with an empty server, runs no pass, and logs no error.
TEST_F(JzscanTest, ASampleConfigurationRunStartsTheSelfUpdaterWithNothingToUpdate) {
  testing_support::TempSdkRoot root;
  const std::string program = InstallJzscan(root);
  ASSERT_FALSE(program.empty());
  std::filesystem::copy(testing_support::kSdkRoot + "conf", root.path() + "conf",
                        std::filesystem::copy_options::recursive);

  const e2e::JzscanRun run = e2e::RunJzscan(program, {Path("clean.txt")}, dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string log = root.Read("log/module.jzsdk.log");
  EXPECT_NE(log.find("key[sdk_update_self],value[1]"), std::string::npos);
  // The update texts of failure ("... Failed", "... failed", "fialed", "system error,...").
  for (const char* failure : {"ailed", "fialed", "rror"})
    EXPECT_EQ(log.find(failure), std::string::npos) << failure << " in\n" << log;
  const std::string journal = root.Read("log/jzupdate.journal");
  EXPECT_NE(journal.find("Init server= test_mode=0\n"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("RunUpdate"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("download"), std::string::npos) << journal;
}

}  // namespace
