// Files that are not regular files, and files too large to be ours, as a host meets them
// through libjzsdk.so: a FIFO, a device or a socket given as the configuration, as a path to
// scan or as a path to type is answered at once; a configuration, profile or definitions
// file over its limit is refused with a line naming it and the limit. Each executable has
// one SDK root (pipeline_root.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pipeline_root.h"
#include "scan_answers.h"
#include "special_files.h"

namespace {

using testing_support::AnswerOfChildInTime;
using testing_support::ReturnsInTime;
using testing_support::SpecialFile;
using testing_support::SpecialFiles;
using testing_support::WriteSparseFile;

class SpecialFilesTest : public e2e::PipelineTest {
 protected:
  // The text of a file of the root.
  std::string FileOfRoot(const std::string& relative_path) const {
    std::ifstream file(root.path() + relative_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  bool Logged(const std::string& text) const {
    return FileOfRoot("log/module.jzsdk.log").find(text) != std::string::npos;
  }
};

// First in this executable: a configuration that fails to load counts as none only while
// no earlier load of the process succeeded (the settings keep the engine choice of the last
// good load). Each Init runs in a child of its own, taking the engine there, so that an Init
// stuck on the file, which holds the engine's lock, fails the test instead of blocking its
// teardown.
TEST_F(SpecialFilesTest, AConfigurationThatIsNoRegularFileAnswers2AtOnce) {
  root.WriteProfile();
  const SpecialFiles special(root.path() + "conf/");
  ASSERT_TRUE(special.complete());
  e2e::JzsdkLibrary* library = &lib;
  for (const SpecialFile& file : special.all()) {
    const std::optional<int> answer = AnswerOfChildInTime([library, &file] {
      if (library->GetInstance(&e2e::kScanEngineId) != 0) return -1;
      return static_cast<int>(library->Init(&e2e::kScanEngineId, file.path.c_str()));
    });
    ASSERT_TRUE(answer.has_value()) << file.kind << ": Init did not return";
    EXPECT_EQ(*answer, 2) << file.kind;
  }
}

// The configuration first: a refused one counts as none only before a good load (above).
TEST_F(SpecialFilesTest, AConfigurationOrProfileOverItsLimitFailsInitWithALineNamingIt) {
  root.WriteProfile();
  const std::string config = root.WriteConfig("test.ini");
  struct Case {
    std::string path;
    std::string content;
    uint64_t limit;
  };
  const Case cases[] = {
      {config, FileOfRoot("conf/test.ini"), uint64_t(1) << 20},
      {root.path() + "conf/JzEngConf.xml", FileOfRoot("conf/JzEngConf.xml"), uint64_t(16) << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
    ASSERT_TRUE(WriteSparseFile(c.path, c.limit + 1, c.content));
    EXPECT_EQ(lib.Init(&e2e::kScanEngineId, config.c_str()), 2);
    EXPECT_TRUE(Logged("[35] file[" + c.path + "] is larger than " + std::to_string(c.limit) +
                       " bytes, not read\n"));
    ASSERT_TRUE(WriteSparseFile(c.path, c.limit, c.content));
    EXPECT_EQ(lib.Init(&e2e::kScanEngineId, config.c_str()), 0);
    lib.Release(&e2e::kScanEngineId);
  }
}

TEST_F(SpecialFilesTest, AnEngineWhoseDefinitionsAreOverTheLimitIsNotLoaded) {
  const std::string signatures = root.path() + "conf/signatures.txt";
  const std::string sample = FileOfRoot("conf/signatures.txt");
  ASSERT_TRUE(WriteSparseFile(signatures, (uint64_t(256) << 20) + 1, sample));
  Start();
  const std::vector<std::string> journal = root.JournalLines();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "local init"), 0);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "cloud init"), 1);
  EXPECT_NE(FileOfRoot("log/module.jzscanengbase.log")
                .find("[35] definitions file[" + signatures +
                      "] is larger than 268435456 bytes, not read\n"),
            std::string::npos);
  root.WriteSample("conf/signatures.txt", sample);  // for the tests after this one
}

TEST_F(SpecialFilesTest, APathThatIsNoRegularFileIsAnsweredAtOnceWhenScannedOrTyped) {
  Start();
  ASSERT_EQ(lib.GetInstance(&e2e::kRecognitionId), 0);
  ASSERT_EQ(lib.Init(&e2e::kRecognitionId, ""), 0);
  const SpecialFiles special(root.path());
  ASSERT_TRUE(special.complete());
  e2e::JzsdkLibrary* library = &lib;
  for (const SpecialFile& file : special.all()) {
    SCOPED_TRACE(file.kind);
    auto scanned = std::make_shared<e2e::Answer>();
    auto scanned_wide = std::make_shared<e2e::Answer>();
    auto type = std::make_shared<int>(0);
    ASSERT_TRUE(ReturnsInTime([library, scanned, scanned_wide, type, path = file.path] {
      *scanned = e2e::ReadAnswer(library->SyncScanFileA(path.c_str(), nullptr));
      const std::wstring wide(path.begin(), path.end());
      *scanned_wide = e2e::ReadAnswer(library->SyncScanFileW(wide.c_str(), nullptr));
      *type = library->GetFileTypeA(path.c_str());
    }));
    EXPECT_EQ(scanned->status, JZ_STATUS_FAILED);
    EXPECT_FALSE(scanned->detected);
    EXPECT_EQ(scanned_wide->status, JZ_STATUS_FAILED);
    EXPECT_EQ(*type, -1);
  }
  lib.Release(&e2e::kRecognitionId);
}

}  // namespace
