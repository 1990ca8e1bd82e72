// Cab extraction: where hostile member names land, the modes and dates members and folders
// get, cabinets made by gcab, several cabinets in one file and files without one.
#include "update/cab_extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "stored_cab.h"
#include "update/cab_output_name.h"
#include "update_temp_dir.h"

namespace {

using testing_support::CabMember;
using testing_support::StoredCab;
using testing_support::UpdateTempDir;

constexpr uint16_t kReadOnly = 0x01;
constexpr uint16_t kExecutable = 0x40;
constexpr uint16_t kUtf8Name = 0x80;

class CabExtractTest : public ::testing::Test {
 protected:
  // Extracts a cab of `members` into a fresh "out" folder of the sandbox.
  bool Extract(const std::vector<CabMember>& members) {
    return ExtractCabToDir(sandbox_.Write("package.cab", StoredCab(members)).c_str(),
                           out().c_str());
  }
  std::string out() const { return sandbox_ / "out"; }
  // Everything the sandbox holds apart from the cab and the output folder's own tree.
  std::set<std::string> Outside() const {
    std::set<std::string> outside;
    for (const std::string& entry : sandbox_.Tree())
      if (entry.rfind("out", 0) != 0 && entry.rfind("package.cab", 0) != 0) outside.insert(entry);
    return outside;
  }
  mode_t Mode(const std::string& relative) const {
    struct stat info {};
    stat((out() + "/" + relative).c_str(), &info);
    return info.st_mode & 07777;
  }
  void SetUp() override { std::filesystem::create_directory(out()); }

  UpdateTempDir sandbox_;
};

struct NameCase {
  const char* label;
  std::string name;
  uint16_t attributes;
  const char* lands_at;  // relative to the output folder; null: the member fails
};

const NameCase kNameCases[] = {
    {"dot_dot_slash", "../x", 0, "xx/x"},
    {"dot_dot_backslashes", "..\\..\\etc\\x", 0, "xx/xx/etc/x"},
    {"absolute_slash", "/etc/x", 0, "etc/x"},
    {"absolute_backslash", "\\etc\\x", 0, "etc/x"},
    {"climbing_after_a_folder", "a/../../x", 0, "a/xx/xx/x"},
    {"percent_encoded_dots", "%2e%2e/x", 0, "%2e%2e/x"},
    // Over-long dots and slash decode to "../x" whose slash is not the cabinet's separator.
    {"overlong_dots_and_slash", "\xC0\xAE\xC0\xAE\xC0\xAFx", kUtf8Name, "..\\x"},
    {"overlong_dots_real_slash", "\xC0\xAE\xC0\xAE/x", kUtf8Name, "xx/x"},
    {"slashes_only", "///", 0, nullptr},
    {"backslashes_only", "\\\\", 0, nullptr},
    {"truncated_utf8", "ab\xE2\x82", kUtf8Name, nullptr},
};

class CabMemberNameTest : public CabExtractTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CabMemberNameTest, LandsWhereTheNameRulesSayOrFailsAloneAndNothingAppearsOutside) {
  const NameCase& row = GetParam();
  const bool extracted = Extract({{row.name, "payload", row.attributes}, {"good.txt", "ok", 0}});
  EXPECT_EQ(sandbox_.Read("out/good.txt"), "ok");
  if (row.lands_at != nullptr) {
    EXPECT_TRUE(extracted);
    EXPECT_EQ(sandbox_.Read(std::string("out/") + row.lands_at), "payload");
  } else {
    EXPECT_FALSE(extracted);
  }
  EXPECT_EQ(Outside(), std::set<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Names, CabMemberNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A first member holding both separators does not make the cabinet a one-file one: two
// neighbours sharing the folder "x\\" name the backslash for every member.
TEST_F(CabExtractTest, BothSeparatorsInTheFirstOfSeveralMembersTakeTheSharedFolderRule) {
  ASSERT_TRUE(Extract({{"a/b\\c", "1", 0}, {"x\\y", "2", 0}, {"x\\z", "3", 0}}));
  EXPECT_EQ(sandbox_.Read("out/x/y"), "2");
  EXPECT_EQ(sandbox_.Read("out/x/z"), "3");
  EXPECT_EQ(sandbox_.Read("out/a\\b/c"), "1");
}

// With one member the separator that comes first in its name decides.
TEST_F(CabExtractTest, BothSeparatorsInASingleMemberTakeTheFirstOne) {
  ASSERT_TRUE(Extract({{"a/b\\c", "1", 0}}));
  EXPECT_EQ(sandbox_.Read("out/a/b\\c"), "1");
}

TEST(CabOutputNameTest, NoDirectoryAndLoweringAsAsked) {
  EXPECT_EQ(CreateOutputName("A\\B.TXT", nullptr, true, false, false), "a/b.txt");
  EXPECT_EQ(CreateOutputName("x", "d", false, true, false), "d/x");
  EXPECT_EQ(CreateOutputName(nullptr, "d", false, true, false), std::nullopt);
}

struct ModeCase {
  mode_t umask_bits;
  uint16_t attributes;
  mode_t file_mode;
  mode_t folder_mode;
};

class CabModeTest : public CabExtractTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CabModeTest, MembersAndFoldersTakeTheAttributeModesWithoutTheUmask) {
  const ModeCase& row = GetParam();
  const mode_t previous = umask(row.umask_bits);
  const bool extracted = Extract({{"sub/file", "x", row.attributes}});
  umask(previous);
  ASSERT_TRUE(extracted);
  EXPECT_EQ(Mode("sub/file"), row.file_mode);
  EXPECT_EQ(Mode("sub"), row.folder_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Umasks, CabModeTest,
    ::testing::Values(ModeCase{0, 0, 0666, 0777}, ModeCase{0, kReadOnly, 0444, 0777},
                      ModeCase{0, kExecutable, 0777, 0777},
                      ModeCase{0, kExecutable | kReadOnly, 0555, 0777},
                      ModeCase{022, 0, 0644, 0755}, ModeCase{022, kReadOnly, 0444, 0755},
                      ModeCase{022, kExecutable, 0755, 0755}, ModeCase{077, 0, 0600, 0700},
                      ModeCase{077, kExecutable | kReadOnly, 0500, 0700}));

TEST_F(CabExtractTest, TheMembersDateBecomesItsModificationTime) {
  ASSERT_TRUE(Extract({{"dated", "x", 0}}));
  std::tm local{};
  local.tm_year = 120, local.tm_mon = 5, local.tm_mday = 15;
  local.tm_hour = 12, local.tm_min = 30, local.tm_sec = 10, local.tm_isdst = -1;
  struct stat info {};
  ASSERT_EQ(stat((out() + "/dated").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, std::mktime(&local));
}

TEST_F(CabExtractTest, TwoCabinetsInOneFileAreBothExtracted) {
  const std::string file = sandbox_.Write(
      "package.cab", StoredCab({{"first", "1", 0}}) + StoredCab({{"second", "2", 0}}));
  ASSERT_TRUE(ExtractCabToDir(file.c_str(), out().c_str()));
  EXPECT_EQ(sandbox_.Read("out/first"), "1");
  EXPECT_EQ(sandbox_.Read("out/second"), "2");
}

TEST_F(CabExtractTest, AFileWithoutACabinetAndMissingArgumentsFail) {
  const std::string file = sandbox_.Write("package.cab", "no cabinet in here");
  EXPECT_FALSE(ExtractCabToDir(file.c_str(), out().c_str()));
  EXPECT_FALSE(ExtractCabToDir((sandbox_ / "absent.cab").c_str(), out().c_str()));
  EXPECT_FALSE(ExtractCabToDir(nullptr, out().c_str()));
  EXPECT_FALSE(ExtractCabToDir(file.c_str(), nullptr));
  // An empty folder would have put members under the file system's root.
  EXPECT_FALSE(ExtractCabToDir(file.c_str(), ""));
  CCabExtract extractor;
  EXPECT_FALSE(extractor.Extract(file.c_str(), out().c_str()));
}

// gcab writes backslash separators; both its stored and its MSZIP cabinets extract.
class GcabTest : public CabExtractTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GcabTest, ABackslashMemberLandsInItsFolder) {
  sandbox_.Write("src/a/b.txt", std::string(100000, 'b'));
  const std::string cab = sandbox_ / "package.cab";
  const std::string command =
      "cd '" + sandbox_.path() + "/src' && gcab -c " + GetParam() + " '" + cab + "' a/b.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(ExtractCabToDir(cab.c_str(), out().c_str()));
  EXPECT_EQ(sandbox_.Read("out/a/b.txt"), std::string(100000, 'b'));
}

INSTANTIATE_TEST_SUITE_P(Compressions, GcabTest, ::testing::Values("", "-z"), [](const auto& info) {
  return std::string(*info.param != '\0' ? "mszip" : "stored");
});

}  // namespace
