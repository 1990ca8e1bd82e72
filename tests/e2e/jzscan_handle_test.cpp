// jzscan --handle and --handle-path as built into build/sdk/bin, on scratch copies: the
// handling lines (text and JSON), what is left of the files, and the exit statuses (1 when
// everything found was handled, 2 when a detection was left). Each case runs the program
// in its own process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jzscan_run.h"
#include "pipeline_root.h"
#include "temp_sdk_root.h"
#include "zip_sample.h"

namespace {

// Runs the built jzscan on a scratch tree of one clean, one removable and one repairable file,
// then compares its exit status, its output and what is left on disk. Handling changes the files
// it is given, so a test that runs the program twice has to write them again in between. Settings
// come from a copy of the sample INI in which Config changes one key, and the path it returns is
// passed on with --config.
const std::string kJzscan = testing_support::kSdkRoot + "bin/jzscan";

class JzscanHandleTest : public ::testing::Test {
 protected:
  // A test may call this again to restore the tree: an existing folder is accepted and the three
  // files are written anew.
  void SetUp() override {
    std::filesystem::create_directories(Path("tree"));
    dir_.Write("tree/clean.txt", "nothing to see here\n");
    dir_.Write("tree/eicar.com", e2e::kEicar);
    dir_.Write("tree/repairable.txt", "before-JZSDK-TEST-REPAIRABLE-after\n");
  }

  // The SDK's INI with `key` set to `value`, as a file of the scratch folder.
  std::string Config(const std::string& key, const std::string& value) {
    std::string config = e2e::ReadWholeFile(testing_support::kSdkRoot + "conf/jzsdk.ini");
    // The leading newline keeps the key from matching the tail of a longer one; it also means that
    // a key on the file's very first line is not found.
    const size_t start = config.find("\n" + key + "=");
    // ASSERT cannot be used in a function that returns a value, so a missing key marks the test
    // failed and the INI is written unchanged.
    EXPECT_NE(start, std::string::npos) << "the sample INI has no key " << key;
    if (start != std::string::npos) {
      // Skips the newline, the key and the equals sign: for "sdk_only_repair", 15 characters, the
      // value begins at start + 17.
      const size_t value_start = start + key.size() + 2;
      // When the value ends the file, find gives npos and replace cuts the oversized count at the
      // end of the string.
      config.replace(value_start, config.find('\n', value_start) - value_start, value);
    }
    dir_.Write("handle.ini", config);
    return Path("handle.ini");
  }
  e2e::JzscanRun Run(const std::vector<std::string>& arguments) {
    return e2e::RunJzscan(kJzscan, arguments, dir_.path());
  }
  std::string Path(const std::string& relative) const { return dir_.path() + relative; }

  testing_support::TempSdkRoot dir_;
};

TEST_F(JzscanHandleTest, EveryDetectionHandledExits1WithItsHandlingLine) {
  for (const bool async : {false, true}) {
    // The first pass deletes eicar.com and cuts repairable.txt, so the second needs them back.
    SetUp();
    std::vector<std::string> arguments = {"--config", Config("sdk_only_repair", "0"), "--handle"};
    if (async) arguments.push_back("--async");
    arguments.push_back(Path("tree"));
    const e2e::JzscanRun run = Run(arguments);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(Path("tree/eicar.com") + ": HANDLED Handle Success\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(Path("tree/repairable.txt") + ": HANDLED Handle Success\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(Path("tree/eicar.com")));
    // Only the pattern goes: "before-" and "-after" keep their own hyphens, hence the two in a
    // row.
    EXPECT_EQ(e2e::ReadWholeFile(Path("tree/repairable.txt")), "before--after\n");
    EXPECT_EQ(e2e::ReadWholeFile(Path("tree/clean.txt")), "nothing to see here\n");
  }
}

TEST_F(JzscanHandleTest, ADetectionLeftUnderOnlyRepairExits2) {
  const e2e::JzscanRun run =
      Run({"--config", Config("sdk_only_repair", "1"), "--handle", Path("tree/eicar.com")});
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_NE(run.out.find(Path("tree/eicar.com") + ": NOT HANDLED Handle Failed\n"),
            std::string::npos)
      << run.out;
  // The same file is deleted when the key is 0; with 1 it has to stay byte for byte.
  EXPECT_EQ(e2e::ReadWholeFile(Path("tree/eicar.com")), e2e::kEicar);
}

TEST_F(JzscanHandleTest, HandlingByPathReportsItsStatusInJson) {
  const e2e::JzscanRun run = Run({"--config", Config("sdk_only_repair", "0"), "--json",
                                  "--handle-path", Path("tree/repairable.txt")});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("\"handle_status\":1281"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"handle_status_text\":\"Handle Success\""), std::string::npos)
      << run.out;
  EXPECT_EQ(e2e::ReadWholeFile(Path("tree/repairable.txt")), "before--after\n");
}

// With "package_found_virus_continue" 1 each infected member of an archive is handled and
// reported: a line of its own in text, an object of "members" in JSON, each with its status.
TEST_F(JzscanHandleTest, AnArchivesMembersAreReportedWithTheirStatusInTextAndJson) {
  // The archive is kept in memory because each pass below handles, and so changes, the copy on
  // disk.
  const std::string zip =
      e2e::ZipOf(dir_.path(), {{"cut.txt", e2e::ReadWholeFile(Path("tree/repairable.txt"))},
                               {"eicar.com", e2e::kEicar},
                               {"readme.txt", "nothing to see here\n"}});
  ASSERT_FALSE(zip.empty());
  const std::string archive = Path("tree/archive.zip");
  // One unbroken string, so it also fixes the order of the members, the absence of the clean
  // readme.txt, and "members" as the last key of the line. Each member has status 1537, while the
  // archive itself has 1281.
  const std::string members =
      "\"members\":[{\"name\":\"cut.txt\",\"virus_name\":\"Test.Repairable.JzsdkSample\","
      "\"main_name\":\"Malware\",\"status\":1537,\"status_text\":\"SubItem handle success\"},"
      "{\"name\":\"eicar.com\",\"virus_name\":\"EICAR-Test-File\",\"main_name\":\"TestFile\","
      "\"status\":1537,\"status_text\":\"SubItem handle success\"}]}\n";
  struct Output {
    bool json;
    std::vector<std::string> expected;
  };
  // The expected pieces are looked for one by one, which leaves the JSON fields between the path
  // and the handling status open.
  const Output outputs[] = {
      {false,
       {archive + ": HANDLED Handle Success\n", archive + " [cut.txt]: SubItem handle success\n",
        archive + " [eicar.com]: SubItem handle success\n"}},
      {true,
       {"{\"path\":\"" + archive + "\",",
        ",\"handle_status\":1281,\"handle_status_text\":\"Handle Success\"," + members}},
  };
  for (const Output& output : outputs) {
    SCOPED_TRACE(output.json ? "json" : "text");
    dir_.Write("tree/archive.zip", zip);
    std::vector<std::string> arguments = {"--config", Config("package_found_virus_continue", "1"),
                                          "--handle"};
    if (output.json) arguments.push_back("--json");
    arguments.push_back(archive);
    const e2e::JzscanRun run = Run(arguments);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    for (const std::string& expected : output.expected) {
      EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\nin\n" << run.out;
    }
    // The infected eicar.com is gone from the archive, cut.txt stays without its pattern and
    // readme.txt is untouched. The outer parentheses keep the macro from splitting its argument at
    // the commas.
    EXPECT_EQ(e2e::MembersOf(archive),
              (std::vector<std::pair<std::string, std::string>>{
                  {"cut.txt", "before--after\n"}, {"readme.txt", "nothing to see here\n"}}));
  }
}

}  // namespace
