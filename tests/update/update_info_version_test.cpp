// The version texts of the update-information files.
#include "update/update_info_version.h"

#include <gtest/gtest.h>

#include <string>

#include "update_temp_dir.h"

namespace {

// Each case is written to a fresh temporary file and read back into a string preset to "kept". The
// last field is therefore the text expected afterwards: the file's version on success, the
// untouched preset on failure.
struct InfoCase {
  const char* label;
  std::string content;
  bool read;
  const char* version;
};

// Only the first row succeeds. A number is not converted, so version 5 fails rather than giving
// "5". The last row is balanced JSON, but its root is an array and its 100000 levels would strain
// a recursive parser; it must fail without a crash.
const InfoCase kCases[] = {
    {"valid", R"({"antivirussdk_client": {"version": "1.2.3", "x": 1}, "y": []})", true, "1.2.3"},
    {"numeric_version", R"({"antivirussdk_client": {"version": 5}})", false, "kept"},
    {"member_not_an_object", R"({"antivirussdk_client": "1.2"})", false, "kept"},
    {"no_version", R"({"antivirussdk_client": {}})", false, "kept"},
    {"root_not_an_object", R"(["antivirussdk_client"])", false, "kept"},
    {"empty", "", false, "kept"},
    {"invalid", "{\"antivirussdk_client\": {\"version\": \"1\"", false, "kept"},
    {"deeply_nested", std::string(100000, '['), false, "kept"},
    {"deeply_nested_closed", std::string(100000, '[') + std::string(100000, ']'), false, "kept"},
};

class UpdateInfoVersionTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(UpdateInfoVersionTest, ReadsOnlyAStringVersionOfTheMemberObject) {
  testing_support::UpdateTempDir dir;
  const std::string path = dir.Write("basicupdateinfo.json", GetParam().content);
  std::string version = "kept";
  EXPECT_EQ(ReadUpdateInfoVersion(path, "antivirussdk_client", version), GetParam().read);
  EXPECT_EQ(version, GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Files, UpdateInfoVersionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(UpdateInfoVersionMissingTest, AMissingFileReadsNothing) {
  // The preset is not empty, so a reader that clears its output before failing would be noticed.
  std::string version = "kept";
  EXPECT_FALSE(ReadUpdateInfoVersion("/nonexistent/basicupdateinfo.json", "a", version));
  EXPECT_EQ(version, "kept");
}

}  // namespace
