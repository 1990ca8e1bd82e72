// The publishing tool: what it writes reads back through the stand-ins' manifest reader,
// whatever the spelling of its folders, and what the manifest cannot carry is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "update/cab_extract.h"
#include "update_manifest.h"
#include "update_temp_dir.h"

namespace {

using testing_support::UpdateTempDir;

class PublishToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.Write("files/top.txt", "top");
    sandbox_.Write("files/sub/deep.txt", "deep");
  }
  // Runs the tool from the sandbox with `arguments` (shell words); its exit status.
  int Publish(const std::string& arguments) const {
    const std::string command = "cd '" + sandbox_.path() + "' && '" + JZSDK_PUBLISH_TOOL + "' " +
                                arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  standin::UpdateManifest Manifest() const {
    standin::UpdateManifest manifest;
    EXPECT_TRUE(standin::ReadManifest(sandbox_ / "srv", "viruslib", manifest));
    return manifest;
  }
  // The content of the package's one member, extracted from its cab.
  std::string Member(const standin::UpdatePackage& package) const {
    const std::string out = sandbox_ / ("out-" + package.name);
    std::filesystem::create_directory(out);
    EXPECT_TRUE(ExtractCabToDir(package.cab.c_str(), out.c_str()));
    return sandbox_.Read("out-" + package.name + "/" + package.name);
  }

  UpdateTempDir sandbox_;
};

// Every spelling of the two folders gives the same manifest: locations in the product tree
// only, and cabs that hold the files.
TEST_F(PublishToolTest, FolderSpellingsGiveProductLocationsAndReadableCabs) {
  const std::vector<std::string> spellings = {
      "srv viruslib 2.0 files", "srv viruslib 2.0 files/", "./srv/ viruslib 2.0 ./files//",
      "'" + sandbox_.path() + "/srv' viruslib 2.0 '" + sandbox_.path() + "/files/'"};
  for (const std::string& folders : spellings) {
    SCOPED_TRACE(folders);
    ASSERT_EQ(Publish(folders), 0);
    const standin::UpdateManifest manifest = Manifest();
    EXPECT_EQ(manifest.version, "2.0");
    EXPECT_EQ(manifest.viruslib_dir, "");
    ASSERT_EQ(manifest.packages.size(), 2u);
    EXPECT_EQ(manifest.packages[0].location, "%productpath%/sub/");
    EXPECT_EQ(manifest.packages[0].name, "deep.txt");
    EXPECT_EQ(Member(manifest.packages[0]), "deep");
    EXPECT_EQ(manifest.packages[1].location, "%productpath%/");
    EXPECT_EQ(manifest.packages[1].name, "top.txt");
    EXPECT_EQ(Member(manifest.packages[1]), "top");
    std::filesystem::remove_all(sandbox_ / "out-deep.txt");
    std::filesystem::remove_all(sandbox_ / "out-top.txt");
  }
}

TEST_F(PublishToolTest, TheVirusLibraryDirectoryIsWrittenForTheStandIns) {
  ASSERT_EQ(Publish("--viruslib-dir %productpath%/yak srv viruslib 3 files"), 0);
  EXPECT_EQ(Manifest().viruslib_dir, "%productpath%/yak");
}

// A blank anywhere the manifest has a word: refused, and the manifest already published
// stays as it was.
TEST_F(PublishToolTest, ABlankTheManifestCannotCarryIsRefusedAndNothingPublished) {
  ASSERT_EQ(Publish("srv viruslib 1.0 files"), 0);
  sandbox_.Write("blank folder/sub dir/file", "x");
  sandbox_.Write("blank file/a b.txt", "x");
  for (const std::string& arguments :
       {std::string("srv viruslib 2.0 'blank folder'"),
        std::string("srv viruslib 2.0 'blank file'"), std::string("srv viruslib '2.0 x' files"),
        std::string("--viruslib-dir 'a b' srv viruslib 2.0 files")}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Publish(arguments), 1);
    const standin::UpdateManifest manifest = Manifest();
    EXPECT_EQ(manifest.version, "1.0");
    EXPECT_EQ(manifest.packages.size(), 2u);
  }
}

}  // namespace
