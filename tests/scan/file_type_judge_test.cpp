// The archive-type filter over profiles of its own: the type and extension rules with the
// lists taken exactly as written, memory buffers, ids that do not parse, and the answers
// before Init, after a failed Init and after Uninit.
#include "scan/profile/file_type_judge.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "scan/profile/setting_cfg.h"
#include "scan_mgr_fixture.h"

namespace {

using namespace scan_mgr_testing;

const auto* environment = ::testing::AddGlobalTestEnvironment(new ScanMgrEnvironment);

// Listed types 3, 5 and -1; the other "value" pieces are no decimal ids. Capitals in the
// lists, empty pieces and a letter outside A-Z.
const std::string kRules =
    "<archive value=\"3,,5,-1,x7, 8,9x,99999999999\" extinclude=\",jar,,APK,j\xC3\xA4r,\" "
    "extexclude=\"docx,,XLSX\"/>";

CJzSettingCfg* Profile() { return Base::single_instance<CJzSettingCfg>::instance(); }

// Makes the profile's "filetype" element hold `file_types`.
void LoadProfile(const std::string& file_types) {
  WriteProfile({}, file_types);
  const std::string path = Conf("JzEngConf.xml");
  ASSERT_EQ(Profile()->Load(std::wstring(path.begin(), path.end()).c_str()), 0);
}

struct Case {
  int32_t type;
  const wchar_t* path;
  int32_t file_class;
};

void ExpectClasses(const CFileTypeJudge& judge, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(judge.JudgeFileClass(c.type, c.path), c.file_class)
        << c.type << " " << (c.path != nullptr ? std::wstring(c.path) : L"(null)");
  }
}

// A listed type and an included extension: both make an archive while rules are held.
const std::vector<Case> kArchivesByEitherRule = {{3, L"/d/a.zip", 1}, {11, L"/d/a.jar", 1}};
const std::vector<Case> kNoArchives = {{3, L"/d/a.zip", 0}, {11, L"/d/a.jar", 0}};

TEST(FileTypeJudge, JudgesByTypeThenByExtensionWithTheListsAsWritten) {
  LoadProfile(kRules);
  CFileTypeJudge judge;
  // Pieces that are no decimal ids are skipped; the rest of the rules still hold.
  ASSERT_TRUE(judge.Init());
  ExpectClasses(judge, {
                           {3, L"/d/a.zip", 1},         // listed type
                           {5, L"/d/no_extension", 1},  // listed type, no extension
                           {-1, L"/d/a.bin", 1},        // a listed -1 is the unknown type
                           {3, L"/d/a.docx", 0},        // listed type, excluded extension
                           {3, L"/d/a.DOCX", 0},        // the file's capitals are lowered
                           {3, L"/d/a.xlsx", 1},        // "XLSX" in the profile never matches
                           {3, L"/d/a.XLSX", 1},
                           {11, L"/d/a.jar", 1},  // included extension
                           {11, L"/d/a.JaR", 1},
                           {11, L"/d/a.apk", 0},  // "APK" in the profile never matches
                           {11, L"/d/a.APK", 0},
                           {11, L"/d/a.j\u00e4r", 1},    // non-ASCII letters compare as they are
                           {11, L"/d/a.J\u00c4R", 0},    // and are never folded
                           {11, L"/d/a.zip", 0},         // neither rule
                           {11, L"/d/no_extension", 0},  // empty pieces add no empty extension
                           {11, L"/d/a.", 0},
                           {7, L"/d/a.x7", 0},  // "x7", " 8", "9x" were skipped
                           {8, L"/d/a.bin", 0},
                           {9, L"/d/a.bin", 0},
                           {0, L"/d/a.bin", 0},  // nor read as 0
                           {3, L"Mem", 1},       // a buffer: only its type decides
                           {11, L"Mem", 0},
                           {3, nullptr, 0},
                       });
  judge.Uninit();
}

TEST(FileTypeJudge, InitFailsWithoutTheArchiveElementAndThenAnswersNothing) {
  struct ProfileCase {
    const char* file_types;  // null: no profile held at all
    bool initialised;
  };
  for (const ProfileCase& c :
       {ProfileCase{"", false}, ProfileCase{"<archives value=\"3\"/>", false},
        ProfileCase{nullptr, false}, ProfileCase{"<archive/>", true}}) {
    if (c.file_types != nullptr) {
      LoadProfile(c.file_types);
    } else {
      Profile()->Reset();
    }
    CFileTypeJudge judge;
    EXPECT_EQ(judge.Init(), c.initialised) << (c.file_types != nullptr ? c.file_types : "none");
    ExpectClasses(judge, kNoArchives);
    judge.Uninit();
  }
}

TEST(FileTypeJudge, AnswersOnlyBetweenInitAndUninitAndRereadsTheProfileAfterUninit) {
  LoadProfile(kRules);
  CFileTypeJudge judge;
  ExpectClasses(judge, kNoArchives);
  ASSERT_TRUE(judge.Init());
  ExpectClasses(judge, kArchivesByEitherRule);
  // Loaded once: a second Init keeps the rules it has.
  LoadProfile("<archive value=\"11\"/>");
  EXPECT_TRUE(judge.Init());
  ExpectClasses(judge, kArchivesByEitherRule);
  judge.Uninit();
  ExpectClasses(judge, kNoArchives);
  ASSERT_TRUE(judge.Init());
  ExpectClasses(judge, {{3, L"/d/a.zip", 0}, {11, L"/d/a.jar", 1}, {11, L"/d/a.txt", 1}});
  judge.Uninit();
  // After a failed Init nothing of the earlier rules is left.
  LoadProfile("");
  EXPECT_FALSE(judge.Init());
  ExpectClasses(judge, {{11, L"/d/a.txt", 0}});
}

TEST(FileTypeJudge, ThreadsJudgingAtOnceEachGetTheirOwnFilesClass) {
  LoadProfile(kRules);
  CFileTypeJudge judge;
  ASSERT_TRUE(judge.Init());
  // Every thread alternates between an extension that makes an archive and one that
  // excludes it, so an extension read for another thread's file would show.
  const std::vector<Case> cases = {
      {11, L"/d/a.jar", 1}, {3, L"/d/a.docx", 0}, {3, L"/d/a.zip", 1}, {11, L"/d/a.txt", 0}};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (size_t first = 0; first < 8; ++first) {
    threads.emplace_back([&, first] {
      for (size_t round = 0; round < 2000; ++round) {
        const Case& c = cases[(first + round) % cases.size()];
        if (judge.JudgeFileClass(c.type, c.path) != c.file_class) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  judge.Uninit();
}

}  // namespace
