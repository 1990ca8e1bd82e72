// The self-updater's downloads at the edges of its life and of its plug-in: a product root
// that is not absolute refuses the install, and Uninit after a download that never reached
// OnDownloadFinished leaves no extracted folder behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "stored_cab.h"
#include "update/update_handle_self.h"
#include "update_sdk_root.h"

namespace {

using testing_support::StoredCab;
using testing_support::UpdateSdkRoot;
using testing_support::UpdateTempDir;

const auto* environment = ::testing::AddGlobalTestEnvironment(new UpdateSdkRoot);

// The member every download holds, and its MD5.
const char kContent[] = "abc";
const char kContentMd5[] = "900150983cd24fb0d6963f7d28e17f72";

class UpdateSelfVariantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UpdateSdkRoot::Settings("[update]\nfirst_autoupdate_time_limit=3600\n");
    mark_ = UpdateSdkRoot::Log().size();
  }
  void TearDown() override {
    UpdateSdkRoot::UseUpdatePlugin(testing_support::kSdkRoot + "scan/libjzupdate.so");
  }
  // Reports the package "p.cab" of the downloads folder as downloaded (state 3).
  bool DownloadToData(CUpdateHandleSelf& handler) {
    const std::string package = downloads_.Write("p.cab", StoredCab({{"lib.so", kContent, 0}}));
    UpdateDownloadEntry entry{
        2, 0, 0, kContentMd5, "%productpath%/data/", "lib.so", package.c_str()};
    return handler.OnDownloadState(JZ_DOWNLOAD_SUCCEEDED, &entry);
  }

  size_t mark_ = 0;
  UpdateTempDir downloads_;
};

// The target would be taken from the host's working directory: refused with a level-35 line,
// nothing written there.
TEST_F(UpdateSelfVariantTest, AProductRootThatIsNotAbsoluteRefusesTheInstall) {
  UpdateSdkRoot::UseUpdatePlugin(JZ_PLUGIN_RELATIVE_ROOT);
  UpdateTempDir working_dir;
  std::filesystem::create_directories(working_dir / "relative/root/data");
  const std::filesystem::path previous_dir = std::filesystem::current_path();
  std::filesystem::current_path(working_dir.path());
  CUpdateHandleSelf handler;
  ASSERT_TRUE(handler.Init("", ""));
  EXPECT_TRUE(DownloadToData(handler));
  EXPECT_FALSE(handler.OnDownloadFinished(nullptr, "", nullptr));
  handler.Uninit();
  std::filesystem::current_path(previous_dir);
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_,
                                     "] not installed to [relative/root/data/]: the "
                                     "product root is not absolute"));
  EXPECT_EQ(working_dir.Tree(),
            (std::set<std::string>{"relative", "relative/root", "relative/root/data"}));
}

// A plug-in that stops between a download and OnDownloadFinished: Uninit removes what the
// download extracted, and the package with it.
TEST_F(UpdateSelfVariantTest, UninitClearsTheFoldersOfDownloadsNeverFinished) {
  CUpdateHandleSelf handler;
  ASSERT_TRUE(handler.Init("", ""));
  ASSERT_TRUE(DownloadToData(handler));
  ASSERT_EQ(downloads_.Tree().size(), 2u);  // the extracted folder and its member
  handler.Uninit();
  EXPECT_EQ(downloads_.Tree(), std::set<std::string>());
}

}  // namespace
