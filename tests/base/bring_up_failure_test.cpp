// Bring-up attempts that fail, and what the library does before its first bring-up.
// Per-process: the SDK root is fixed by the first attempt that names a directory.
#include "base/loader/bring_up.h"

#include <gtest/gtest.h>

#include <string>

#include "base/loader/sdk_paths.h"
#include "base/memory/memory_pool.h"
#include "hullapi/hullapi_string.h"
#include "temp_sdk_root.h"

namespace {

std::string own_path;
std::string OwnPath() { return own_path; }

class BringUpFailureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::PretendLibraryIsAt(&OwnPath); }
};

TEST_F(BringUpFailureTest, NothingBeforeTheBringUpCachesAnEmptyAnswer) {
  EXPECT_EQ(WideToUtf8(L"abc"), "");
  EXPECT_EQ(NrxBase::PoolAlloc(16), nullptr);
  EXPECT_EQ(Base::GetSdkRootPath(), "");
}

TEST_F(BringUpFailureTest, ALibraryThatCannotBeNamedIsNotBroughtUp) {
  own_path = "";
  EXPECT_EQ(InitBase(), 0);
  own_path = "relative/dir/libjzsdk.so";
  EXPECT_EQ(InitBase(), 0);
  EXPECT_EQ(Base::GetSdkRootPath(), "");
}

TEST_F(BringUpFailureTest, AMissingBaseLibraryFailsUntilItIsInPlace) {
  testing_support::TempSdkRoot root;
  own_path = root.LibraryPath();

  EXPECT_EQ(InitBase(), 0);
  EXPECT_EQ(std::string(getenv("NRX_SDKROOTPATH")), root.path());

  ASSERT_TRUE(root.LinkStandIns());
  ASSERT_EQ(InitBase(), 1);
  EXPECT_EQ(WideToUtf8(L"abc"), "abc");
  void* block = NrxBase::PoolAlloc(16);
  EXPECT_NE(block, nullptr);
  NrxBase::memory_pool::Free(block);
  UninitBase();
}

}  // namespace
