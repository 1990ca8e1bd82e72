// jzscan as users of a scanner expect it, one table: the help and the versions, what an
// unreadable file gives (in scans and type listings), a FIFO named as the configuration
// (refused at once, never opened to wait for a writer), and --mem on an empty file and on one
// too large for a buffer. Each row runs the built program in its own process.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <climits>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "jzscan_run.h"
#include "special_files.h"
#include "temp_sdk_root.h"

namespace {

const std::string kJzscan = testing_support::kSdkRoot + "bin/jzscan";
// Where "%" stands in the rows: the row's temporary directory, ending in '/'.
constexpr char kDirMark = '%';

enum class Rights {
  kOwn,                  // the test's own
  kWithoutDacOverrides,  // the file modes apply, to root as well
};

struct Row {
  const char* name;
  Rights rights;
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> out_has;  // each a part of standard output
  std::vector<std::string> err_has;  // each a part of standard error
  const char* out_is = nullptr;      // when set, the whole of standard output
  const char* out_lacks = nullptr;   // when set, absent from standard output
  const char* err_is = nullptr;      // when set, the whole of standard error
};

// Names a row in the test's listing.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// One line of the help for every option, each starting the line, and the exit statuses.
const std::vector<std::string> kHelp = {
    "usage: jzscan [--config FILE] [--mem] [--async[=N]] [--json] [--handle] PATH...\n",
    "\n  --config FILE  ",
    "\n  --mem  ",
    "\n  --async[=N]  ",
    "\n  --json  ",
    "\n  --handle  ",
    "\n  --handle-path  ",
    "\n  --pid  ",
    "\n  --types  ",
    "\n  -V, --version  ",
    "\n  -h, --help  ",
    "\nExit status:\n",
    "\n  0  nothing found",
    "\n  1  something found",
    "\n  2  an error",
};

// jzscan's own version, the library it loaded and the versions that library reports.
const std::vector<std::string> kVersions = {
    "jzscan " JZSCAN_VERSION "\n",
    "\nlibrary: " JZSCAN_VERSION ", loaded from " + testing_support::kSdkRoot + "libjzsdk.so.1\n",
    "\nbasic module: ", "\nengine: "};

const Row kRows[] = {
    {"Help", Rights::kOwn, {"--help"}, 0, kHelp, {}, nullptr, nullptr, ""},
    {"HelpShort", Rights::kOwn, {"-h"}, 0, kHelp, {}, nullptr, nullptr, ""},
    {"Version", Rights::kOwn, {"--version"}, 0, kVersions, {}},
    {"VersionShortWithAConfiguration",
     Rights::kOwn,
     {"-V", "--config", testing_support::kSdkRoot + "conf/jzsdk.ini"},
     0,
     kVersions,
     {}},
    {"VersionWithAMissingConfigurationStillNamesJzscanAndTheLibrary",
     Rights::kOwn,
     {"--version", "--config", "%missing.ini"},
     2,
     {kVersions[0], kVersions[1]},
     {"jzscan: cannot read the configuration %missing.ini: No such file or directory\n"}},
    {"VersionTakesNoPath",
     Rights::kOwn,
     {"--version", "%clean.txt"},
     2,
     {},
     {"jzscan: --version takes only --config\nusage: jzscan "},
     ""},
    {"UnreadableFileNamesItsCause",
     Rights::kWithoutDacOverrides,
     {"%unreadable.txt", "%clean.txt"},
     2,
     {"%unreadable.txt: ERROR failed (Permission denied)\n", "%clean.txt: OK\n",
      "files scanned: 2, found: 0, errors: 1\n"},
     {}},
    {"UnreadableFileNamesItsCauseAsynchronously",
     Rights::kWithoutDacOverrides,
     {"--async=2", "%unreadable.txt"},
     2,
     {"%unreadable.txt: ERROR failed (Permission denied)\n"},
     {}},
    {"TypesOfAnUnreadableFileExit2",
     Rights::kWithoutDacOverrides,
     {"--types", "%unreadable.txt", "%clean.txt"},
     2,
     {"%clean.txt: "},
     {"jzscan: %unreadable.txt: Permission denied\n"},
     nullptr,
     "unreadable"},
    {"FifoAsConfigurationIsRefusedAtOnce",
     Rights::kOwn,
     {"--config", "%fifo", "%clean.txt"},
     2,
     {},
     {"jzscan: cannot read the configuration %fifo: not a regular file\n"},
     ""},
    {"EmptyFileWithMemIsScannedByPath",
     Rights::kOwn,
     {"--mem", "%empty.bin"},
     0,
     {},
     {},
     "%empty.bin: OK\nfiles scanned: 1, found: 0, errors: 0\n"},
    {"EmptyFileWithMemIsScannedByPathAsynchronously",
     Rights::kOwn,
     {"--mem", "--async=2", "%empty.bin", "%clean.txt"},
     0,
     {"%empty.bin: OK\n", "%clean.txt: OK\n", "files scanned: 2, found: 0, errors: 0\n"},
     {}},
    {"FileAboveTheBufferLimitWithMemIsRefused",
     Rights::kOwn,
     {"--mem", "%huge.bin"},
     2,
     {"files scanned: 0, found: 0, errors: 1\n"},
     {"jzscan: %huge.bin: too large for a memory scan\n"}},
};

// `text` with every kDirMark replaced by `dir`.
std::string InDir(const std::string& text, const std::string& dir) {
  std::string out;
  for (const char c : text) {
    if (c == kDirMark) {
      out += dir;
    } else {
      out += c;
    }
  }
  return out;
}

// Takes the file-permission overrides out of the calling thread's bounding set, so a program
// it starts has them in none of its sets (execve gives root only what that set holds).
// Irreversible, so called on a thread of its own; a failure shows in the probe that follows.
void DropDacOverridesFromBoundingSet() {
  prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

class JzscanUserTest : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    dir_.Write("clean.txt", "nothing to see here\n");
    dir_.Write("empty.bin", "");
    dir_.Write("unreadable.txt", "nothing to see here either\n");
    ASSERT_EQ(chmod(Path("unreadable.txt").c_str(), 0), 0);
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // Sparse, so it takes no disk space; reading it would take 4 GiB of memory.
    ASSERT_TRUE(testing_support::WriteSparseFile(Path("huge.bin"), UINT_MAX + 1ull, "MZ"));
  }

  std::string Path(const std::string& relative) const { return dir_.path() + relative; }

  // Runs jzscan with the row's arguments and rights. With the overrides dropped, a run of
  // cat first shows that a program started so cannot read the unreadable file; when it can,
  // `refusal` says why the row cannot be checked here.
  e2e::JzscanRun Run(const Row& row, std::string& refusal) {
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments)
      arguments.push_back(InDir(argument, dir_.path()));
    if (row.rights == Rights::kOwn) return e2e::RunJzscan(kJzscan, arguments, dir_.path());
    e2e::JzscanRun run;
    std::thread([&] {
      DropDacOverridesFromBoundingSet();
      if (e2e::RunJzscan("/bin/cat", {Path("unreadable.txt")}, dir_.path()).status == 0) {
        refusal =
            "a program started without the file-permission overrides still reads a file "
            "of mode 000";
        return;
      }
      run = e2e::RunJzscan(kJzscan, arguments, dir_.path());
    }).join();
    return run;
  }

  testing_support::TempSdkRoot dir_;
};

TEST_P(JzscanUserTest, ExitStatusAndOutputs) {
  const Row& row = GetParam();
  std::string refusal;
  const e2e::JzscanRun run = Run(row, refusal);
  if (!refusal.empty()) GTEST_SKIP() << refusal;
  EXPECT_EQ(run.status, row.status) << run.err;
  for (const std::string& part : row.out_has)
    EXPECT_NE(run.out.find(InDir(part, dir_.path())), std::string::npos) << part << "\nin\n"
                                                                         << run.out;
  for (const std::string& part : row.err_has)
    EXPECT_NE(run.err.find(InDir(part, dir_.path())), std::string::npos) << part << "\nin\n"
                                                                         << run.err;
  if (row.out_is != nullptr) {
    EXPECT_EQ(run.out, InDir(row.out_is, dir_.path()));
  }
  if (row.out_lacks != nullptr) {
    EXPECT_EQ(run.out.find(row.out_lacks), std::string::npos) << run.out;
  }
  if (row.err_is != nullptr) {
    EXPECT_EQ(run.err, row.err_is);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, JzscanUserTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
