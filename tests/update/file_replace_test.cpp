// Update file replacement: the copy-and-rename steps and what each failure leaves behind.
#include "update/update_file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <set>
#include <string>

#include "file_rights_drop.h"
#include "log_capture.h"
#include "update_temp_dir.h"

namespace {

using testing_support::LogCapture;
using testing_support::UpdateTempDir;

// GoogleTest takes ownership of the environment. The variable exists so that the registration runs
// during static initialization, before the tests start.
const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

class FileReplaceTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion as well, so a rename function set by one case does not carry
  // over into the next.
  void TearDown() override { SetReplaceRenameForTest(nullptr); }
  // The source lies in download, beside product and not in it, so it never shows up in
  // ProductTree(). Its file name, lib.so, decides the name of the installed file.
  std::string Source(const std::string& content = "new") {
    return dir_.Write("download/lib.so", content);
  }
  // The slash at the end matters: folder and file name are joined as plain text.
  std::string Target() const { return dir_ / "product/"; }
  // A file appears as path=content and a folder as its bare path. Comparing the whole set
  // therefore catches changed content, lost files and leftover helper files in one check.
  std::set<std::string> ProductTree() const {
    std::set<std::string> tree;
    for (const std::string& entry : dir_.Tree())
      if (entry.rfind("product", 0) == 0) tree.insert(entry);
    return tree;
  }

  UpdateTempDir dir_;
};

// Old files, what the target holds afterwards, and the answer.
struct ReplaceCase {
  const char* label;
  bool old_target;
  bool old_staging;
  bool target_without_slash;
};

class ReplaceEdgeCaseTest : public FileReplaceTest,
                            public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceEdgeCaseTest, TheTargetHoldsTheNewContentAndNoHelperFileStays) {
  const ReplaceCase& row = GetParam();
  // This write also brings the product folder into being for the rows without an old file, and
  // shows that a neighbouring file is left alone.
  dir_.Write("product/keep", "k");
  if (row.old_target) dir_.Write("product/lib.so", "old");
  if (row.old_staging) dir_.Write("product/lib.so.replace", "stale");
  // Without the slash, "product/sub" and "lib.so" join to "product/sublib.so", so the file lands
  // in product and no folder named sub is needed.
  const std::string directory = row.target_without_slash ? dir_ / "product/sub" : Target();
  ASSERT_TRUE(ReplaceFileInDir(Source().c_str(), directory.c_str()));
  const std::string installed = row.target_without_slash ? "product/sublib.so" : "product/lib.so";
  EXPECT_EQ(ProductTree(),
            (std::set<std::string>{"product", "product/keep=k", installed + "=new"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceEdgeCaseTest,
                         ::testing::Values(ReplaceCase{"no_old_file", false, false, false},
                                           ReplaceCase{"old_file", true, false, false},
                                           ReplaceCase{"old_staging_file", true, true, false},
                                           ReplaceCase{"directory_without_slash", false, false,
                                                       true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileReplaceTest, AMissingSourceLeavesTheTargetFolderUnchanged) {
  dir_.Write("product/lib.so", "old");
  // All cases in the executable share one growing log, so its present size marks where this case's
  // lines begin.
  const size_t mark = LogCapture::Text().size();
  EXPECT_FALSE(ReplaceFileInDir((dir_ / "download/absent").c_str(), Target().c_str()));
  EXPECT_FALSE(ReplaceFileInDir(Source().c_str(), (dir_ / "missing/").c_str()));
  EXPECT_EQ(ProductTree(), (std::set<std::string>{"product", "product/lib.so=old"}));
  // One line from the missing source and one from the missing folder make 2.
  EXPECT_EQ(LogCapture::Count(LogCapture::TextSince(mark), "copy failed errorcode["), 2);
}

// Read-only for root too: the replacement runs on a thread without the overrides.
TEST_F(FileReplaceTest, AReadOnlyFolderIsLeftAsItWas) {
  dir_.Write("product/lib.so", "old");
  const std::string source = Source();
  chmod(Target().c_str(), 0555);
  const size_t mark = LogCapture::Text().size();
  bool replaced = false;
  std::string refusal;
  {
    // The inner block limits the dropped rights to the probe and the replacement; they are back
    // before the mode is restored and the results are checked.
    testing_support::FileRightsDrop rights;
    refusal = rights.Refusal(Target());
    if (refusal.empty()) replaced = ReplaceFileInDir(source.c_str(), Target().c_str());
  }
  // Restored before the skip or an assertion can leave the test, so the folder is writable again
  // on every path.
  chmod(Target().c_str(), 0755);
  // Must come before the check of replaced, which is still false when the replacement was not run
  // and would pass without proving anything.
  if (!refusal.empty()) GTEST_SKIP() << refusal;
  EXPECT_FALSE(replaced);
  EXPECT_EQ(ProductTree(), (std::set<std::string>{"product", "product/lib.so=old"}));
  // Error 13 is EACCES on Linux, which ties the failure to the folder's permissions.
  EXPECT_TRUE(LogCapture::WaitFor(mark, "[35] copy failed errorcode[13]"));
}

TEST_F(FileReplaceTest, ADirectoryAtTheTargetIsRefusedUntouched) {
  dir_.Write("product/lib.so/inner", "i");
  const size_t mark = LogCapture::Text().size();
  EXPECT_FALSE(ReplaceFileInDir(Source().c_str(), Target().c_str()));
  EXPECT_EQ(ProductTree(),
            (std::set<std::string>{"product", "product/lib.so", "product/lib.so/inner=i"}));
  EXPECT_TRUE(LogCapture::WaitFor(mark, "] is not a regular file"));
}

// Kept at namespace scope because the hook is a plain function and cannot capture state from a
// test.
int renames_failing = 0;  // how many renames from now on fail
int renames_seen = 0;
void FailingRename(const boost::filesystem::path& from, const boost::filesystem::path& to,
                   boost::system::error_code& error) {
  ++renames_seen;
  if (renames_failing > 0) {
    --renames_failing;
    // Returns without touching the disk, so both paths stay as they were, as after a real failed
    // rename.
    error = boost::system::error_code(EBUSY, boost::system::generic_category());
    return;
  }
  boost::filesystem::rename(from, to, error);
}

TEST_F(FileReplaceTest, AFailedFirstRenameIsRetriedAfterMovingTheOldFileAside) {
  dir_.Write("product/lib.so", "old");
  SetReplaceRenameForTest(&FailingRename);
  // With 1, the first call fails and lowers the count to 0; the move aside and the retry then
  // reach the real rename.
  renames_failing = 1;
  const size_t mark = LogCapture::Text().size();
  EXPECT_TRUE(ReplaceFileInDir(Source().c_str(), Target().c_str()));
  // After a successful retry no .bak file remains, unlike when both attempts fail.
  EXPECT_EQ(ProductTree(), (std::set<std::string>{"product", "product/lib.so=new"}));
  EXPECT_TRUE(LogCapture::WaitFor(mark, "rename failed errorcode["));
}

TEST_F(FileReplaceTest, WhenBothRenamesFailTheOldFileIsBackWithItsBackup) {
  dir_.Write("product/lib.so", "old");
  // The counter is shared with FailingRename, so calls from an earlier case must not be counted
  // here.
  renames_seen = 0;
  // The first rename and the retry fail; moving aside and back succeed.
  struct FailTwice {
    static void Rename(const boost::filesystem::path& from, const boost::filesystem::path& to,
                       boost::system::error_code& error) {
      ++renames_seen;
      // Chosen by source name, not by a countdown, because the failures are the first and third
      // calls with a successful one between them.
      if (from.string().find(".replace") != std::string::npos) {
        error = boost::system::error_code(EBUSY, boost::system::generic_category());
        return;
      }
      boost::filesystem::rename(from, to, error);
    }
  };
  SetReplaceRenameForTest(&FailTwice::Rename);
  EXPECT_FALSE(ReplaceFileInDir(Source().c_str(), Target().c_str()));
  EXPECT_EQ(ProductTree(),
            (std::set<std::string>{"product", "product/lib.so=old", "product/lib.so.bak=old"}));
  // First attempt, move aside, retry and move back make 4; a further retry would raise the count.
  EXPECT_EQ(renames_seen, 4);
}

}  // namespace
