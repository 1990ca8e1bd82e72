// The INI syntax: headers, key lines, comments, blanks, line ends and numbers; which files
// are read at all.
#include "base/config/ini_reader.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "special_files.h"
#include "temp_sdk_root.h"

namespace {

using testing_support::TempSdkRoot;

// A lookup and what it must answer; a null `value` means absent (the empty string).
struct Lookup {
  // An empty section name asks for the keys that are read while no header has been accepted, as in
  // a file that starts with a=1.
  const char* section;
  const char* key;
  const char* value;
};

// The name becomes the last part of the gtest test name, so it must be unique in the suite and
// free of spaces and punctuation.
struct SyntaxCase {
  const char* name;
  std::string content;
  // The expected IsValid. It is true for the cases where a complete line with an equals sign is
  // reached, even if its value is empty, and false when only comments or stray lines are found.
  bool valid;
  std::vector<Lookup> lookups;
};

class IniSyntaxTest : public ::testing::TestWithParam<SyntaxCase> {};

// The text goes through a real file, so reading and parsing are tested together. The path is
// joined without a separator, which means dir.path() must end in a slash.
TEST_P(IniSyntaxTest, ReadsWhatTheRulesAllow) {
  const SyntaxCase& c = GetParam();
  TempSdkRoot dir;
  dir.Write("conf/test.ini", c.content);
  CIniReader reader;
  reader.Load((dir.path() + "conf/test.ini").c_str());
  EXPECT_EQ(reader.IsValid(), c.valid);
  for (const Lookup& lookup : c.lookups) {
    // A missing key and an empty value both read as the empty string, so a null expectation covers
    // either one.
    EXPECT_EQ(reader.GetString(lookup.section, lookup.key),
              lookup.value != nullptr ? lookup.value : "")
        << "[" << lookup.section << "] " << lookup.key;
  }
}

// The bare line feed between the sections is the point: it ends the parse, so [update] is lost.
// With CR LF ends the same line still holds a carriage return, is not empty, and both sections are
// read.
const std::string kTwoSections = "[scan]\nworkerthread=8\n\n[update]\nautoupdate_interval=60\n";
std::string WithCrLf(const std::string& text) {
  std::string out;
  // Both arms must be std::string for the conditional to have one type. Input that already has CR
  // LF ends would get a second carriage return.
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}
// A key line that straddles the first 1024-byte block of the read.
const std::string kAcrossBlocks =
    "[scan]\n#" + std::string(1014, 'x') + "\nworkerthread=12345\nlast=1\n";

// A line counts only once its line feed is read, so an unterminated b=2 is dropped. A header must
// start in the first column; its name runs to the closing bracket or the line end, and the rest of
// the line is ignored. A header hidden by a blank or a byte order mark leaves the following keys
// in the section before it, or in the empty one. In kAcrossBlocks 7 + 1 + 1014 + 1 = 1023 bytes
// precede the key line, so only its first letter falls in the first block.
INSTANTIATE_TEST_SUITE_P(
    Files, IniSyntaxTest,
    ::testing::Values(
        SyntaxCase{"EmptyLineEndsTheParse",
                   kTwoSections,
                   true,
                   {{"scan", "workerthread", "8"}, {"update", "autoupdate_interval", nullptr}}},
        SyntaxCase{"CrLfBlankLinesDoNotEndIt",
                   WithCrLf(kTwoSections),
                   true,
                   {{"scan", "workerthread", "8"}, {"update", "autoupdate_interval", "60"}}},
        SyntaxCase{"FirstLineEmpty",
                   "\n[scan]\nworkerthread=8\n",
                   false,
                   {{"scan", "workerthread", nullptr}}},
        SyntaxCase{"EmptyFile", "", false, {}},
        SyntaxCase{"HeaderWithoutLineFeed", "[scan]", false, {}},
        SyntaxCase{"LastLineWithoutLineFeed",
                   "[scan]\na=1\nb=2",
                   true,
                   {{"scan", "a", "1"}, {"scan", "b", nullptr}}},
        SyntaxCase{"BlanksInsideBrackets",
                   "[ scan ]\na=1\n",
                   true,
                   {{" scan ", "a", "1"}, {"scan", "a", nullptr}}},
        SyntaxCase{"HeaderForms",
                   "[one\na=1\n[two] ; note\nb=2\n[three]\r\nc=3\n[four]x=9\nd=4\n",
                   true,
                   {{"one", "a", "1"},
                    {"two", "b", "2"},
                    {"three", "c", "3"},
                    {"four", "d", "4"},
                    {"four", "x", nullptr}}},
        SyntaxCase{"BlankBeforeHeaderIsNoHeader",
                   "[scan]\na=1\n [update]\nb=2\n",
                   true,
                   {{"scan", "b", "2"}, {"update", "b", nullptr}}},
        SyntaxCase{"ByteOrderMarkHidesTheFirstHeader",
                   "\xEF\xBB\xBF[scan]\na=1\n",
                   true,
                   {{"", "a", "1"}, {"scan", "a", nullptr}}},
        SyntaxCase{"KeysBeforeAnyHeader", "a=1\n", true, {{"", "a", "1"}}},
        SyntaxCase{"ValuesAndComments",
                   "[s]\nkey = a = b\nnum = 1 # note\nsemi=x;y\n#a=2\n;b=3\nc\n\tpad\t=\t v \r\n",
                   true,
                   {{"s", "key", "a = b"},
                    {"s", "num", "1"},
                    {"s", "semi", "x"},
                    {"s", "a", nullptr},
                    {"s", "b", nullptr},
                    {"s", "c", nullptr},
                    {"s", "pad", "v"}}},
        SyntaxCase{"OnlyCommentsAndStrayLines", "# settings\n; more\nno equals here\n", false, {}},
        SyntaxCase{"FirstValueWinsAcrossRepeatedHeaders",
                   "[s]\na=1\na=2\n[t]\nz=0\n[s]\na=3\nb=4\n",
                   true,
                   {{"s", "a", "1"}, {"s", "b", "4"}, {"t", "z", "0"}}},
        SyntaxCase{"EmptyAndBlankValues",
                   "[s]\nempty=\nblank= \t \r\n",
                   true,
                   {{"s", "empty", nullptr}, {"s", "blank", nullptr}}},
        SyntaxCase{"EmptyKey", "[s]\n=5\n", true, {{"s", "", "5"}}},
        SyntaxCase{"OnlyAsciiBlanksAreTrimmed",
                   std::string("[s]\nv=\v1\nz=a\0", 12) + "\n",
                   true,
                   {{"s", "v", "\v1"}}},
        SyntaxCase{"NamesAreCaseSensitive",
                   "[Scan]\nWorkerThread=8\n",
                   true,
                   {{"scan", "WorkerThread", nullptr},
                    {"Scan", "workerthread", nullptr},
                    {"Scan", "WorkerThread", "8"}}},
        SyntaxCase{"LinesAcrossReadBlocks",
                   kAcrossBlocks,
                   true,
                   {{"scan", "workerthread", "12345"}, {"scan", "last", "1"}}}),
    [](const ::testing::TestParamInfo<SyntaxCase>& info) { return info.param.name; });

TEST(IniReaderTest, MissingFileOrDirectoryIsNotValid) {
  TempSdkRoot dir;
  // A directory is a case of its own because on Linux it can be opened for reading and fails only
  // at the read.
  for (std::string path : {dir.path() + "conf/absent.ini", dir.path() + "conf"}) {
    CIniReader reader;
    reader.Load(path.c_str());
    EXPECT_FALSE(reader.IsValid()) << path;
    EXPECT_EQ(reader.GetString("", ""), "");
  }
  CIniReader null_path;
  null_path.Load(nullptr);
  EXPECT_FALSE(null_path.IsValid());
}

// Opening a FIFO for reading normally blocks until a writer appears, so the load runs under a time
// limit instead of hanging the test run.
TEST(IniReaderTest, AFifoDeviceOrSocketIsNotValidAndIsAnsweredAtOnce) {
  TempSdkRoot dir;
  const testing_support::SpecialFiles special(dir.path());
  ASSERT_TRUE(special.complete());
  for (const testing_support::SpecialFile& file : special.all()) {
    // The flag is shared and the path copied, so the lambda owns what it uses even if it outlasts
    // this iteration. Starting at true makes a load that stored no result fail the check below.
    auto valid = std::make_shared<bool>(true);
    ASSERT_TRUE(testing_support::ReturnsInTime([valid, path = file.path] {
      CIniReader reader;
      reader.Load(path.c_str());
      *valid = reader.IsValid();
    })) << file.kind;
    EXPECT_FALSE(*valid) << file.kind;
  }
}

TEST(IniReaderTest, AFileOfMoreThan1MiBGivesNoSection) {
  const uint64_t limit = uint64_t(1) << 20;
  TempSdkRoot dir;
  // The limit is inclusive: 1048576 bytes are read, while 1048577 bytes yield nothing at all, not
  // even the section at the start.
  for (const uint64_t size : {limit, limit + 1}) {
    const std::string path = dir.path() + "conf/" + std::to_string(size) + ".ini";
    ASSERT_TRUE(testing_support::WriteSparseFile(path, size, "[scan]\na=1\n", "\n"));
    CIniReader reader;
    reader.Load(path.c_str());
    EXPECT_EQ(reader.IsValid(), size <= limit) << size;
    EXPECT_EQ(reader.GetString("scan", "a"), size <= limit ? "1" : "") << size;
  }
}

TEST(IniReaderTest, ALookUpCreatesNothing) {
  TempSdkRoot dir;
  dir.Write("conf/test.ini", "[s]\na=1\n");
  CIniReader reader;
  reader.Load((dir.path() + "conf/test.ini").c_str());
  EXPECT_EQ(reader.GetString("t", "a"), "");
  EXPECT_EQ(reader.GetString("s", "b"), "");
  // GetInt answers -1 for an absent key, also after GetString has already missed the same section.
  EXPECT_EQ(reader.GetInt("t", "a"), -1);
  EXPECT_EQ(reader.GetString("s", "a"), "1");
}

// The value is placed after "n=" in a file, so it passes the comment and blank rules first and
// must not hold a line feed, # or ;.
struct NumberCase {
  const char* value;
  int64_t expected;
};

class IniNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(IniNumberTest, TakesTheLeadingDecimalNumber) {
  const NumberCase& c = GetParam();
  TempSdkRoot dir;
  dir.Write("conf/test.ini", std::string("[s]\nn=") + c.value + "\n");
  CIniReader reader;
  reader.Load((dir.path() + "conf/test.ini").c_str());
  EXPECT_EQ(reader.GetInt("s", "n"), c.expected) << "value [" << c.value << "]";
}

// Leading white space is skipped, then a sign and decimal digits are taken up to the first other
// character, so 0x10 gives 0. No digit directly after the sign gives -1, as does overflow:
// 9223372036854775807 is kept, one more is -1 and not clamped. A stored -1 therefore looks the
// same as a failure.
INSTANTIATE_TEST_SUITE_P(
    Values, IniNumberTest,
    ::testing::Values(
        NumberCase{"12abc", 12}, NumberCase{"-7", -7}, NumberCase{"+5", 5}, NumberCase{"0x10", 0},
        NumberCase{"007", 7}, NumberCase{"1 2", 1}, NumberCase{"\v 42", 42}, NumberCase{"-0", 0},
        NumberCase{"-1", -1}, NumberCase{"", -1}, NumberCase{"yes", -1}, NumberCase{"on", -1},
        NumberCase{"-", -1}, NumberCase{"+x", -1}, NumberCase{"- 5", -1},
        NumberCase{"4294967296", 4294967296LL}, NumberCase{"9223372036854775807", INT64_MAX},
        NumberCase{"-9223372036854775808", INT64_MIN}, NumberCase{"9223372036854775808", -1},
        NumberCase{"-9223372036854775809", -1}, NumberCase{"123456789012345678901234567890", -1}));

// Runs Load in a child process that, when started as root, becomes an unprivileged user so
// that file modes bind it. Answers whether the reader found its section, or nullopt when
// the child could not drop its rights.
std::optional<bool> LoadsAsUnprivilegedUser(const TempSdkRoot& dir, const std::string& file) {
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights.
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      // The group has to change first, because after setuid the process may no longer change it.
      // Exit code 3 is kept apart from the results 0 and 1.
      if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
    }
    CIniReader reader;
    reader.Load((dir.path() + file).c_str());
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(reader.IsValid() && reader.GetString("scan", "a") == "1" ? 0 : 1);
  }
  // If waitpid fails, -1 remains, which on Linux does not read as a normal exit and so gives
  // nullopt. A child killed by a signal gives nullopt too.
  int status = -1;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

TEST(IniReaderTest, AFileThatMayOnlyBeReadIsRead) {
  TempSdkRoot dir;
  // The unprivileged user needs search permission on the directory; without it both loads would
  // fail whatever the file modes are.
  chmod(dir.path().c_str(), 0755);
  dir.Write("conf/readonly.ini", "[scan]\na=1\n");
  dir.Write("conf/unreadable.ini", "[scan]\na=1\n");
  ASSERT_EQ(chmod((dir.path() + "conf/readonly.ini").c_str(), 0444), 0);
  // Mode 0200 denies reading even to the owner, which matters when the tests are not started as
  // root and the child owns the file.
  ASSERT_EQ(chmod((dir.path() + "conf/unreadable.ini").c_str(), 0200), 0);
  std::optional<bool> read_only = LoadsAsUnprivilegedUser(dir, "conf/readonly.ini");
  std::optional<bool> unreadable = LoadsAsUnprivilegedUser(dir, "conf/unreadable.ini");
  if (!read_only.has_value()) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_TRUE(*read_only);
  // The first child could run, so the second must as well; the check also guards the dereference
  // that follows.
  ASSERT_TRUE(unreadable.has_value());
  EXPECT_FALSE(*unreadable);
}

}  // namespace
