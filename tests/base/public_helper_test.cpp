// The helper's Init when something it needs is missing: it answers -1, gives up the value
// object it made (so extensions are not answered), and a later Init tries again.
//
// The stand-in "module.base" takes its directories from NRX_SDKROOTPATH whenever it makes a
// value object, so a test that changes the variable after the bring-up controls what the
// helper's next Init finds.
#include "base/loader/public_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/loader/bring_up.h"
#include "standin_access.h"

namespace {

using testing_support::kSdkRoot;

class PublicHelperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
  }
  void TearDown() override { setenv("NRX_SDKROOTPATH", kSdkRoot.c_str(), 1); }
};

void ExpectFailedThenInitialisedOnceTheRootIsBack(const std::string& why) {
  CPublicHelper* helper = CPublicHelper::Instance();
  ASSERT_NE(helper, nullptr) << why;
  EXPECT_EQ(helper->Init(ModuleMarker()), -1) << why;
  EXPECT_EQ(helper->QueryFileExtension(L"/data/sample.zip"), L"") << why;
  EXPECT_EQ(helper->Init(ModuleMarker()), -1) << why << ": a second try";
  setenv("NRX_SDKROOTPATH", kSdkRoot.c_str(), 1);
  EXPECT_EQ(helper->Init(ModuleMarker()), 0) << why;
  EXPECT_EQ(helper->QueryFileExtension(L"/data/sample.zip"), L"zip") << why;
}

// A helper made while the base library is down holds a module object that found nothing
// (it is looked up once, when the helper is made), so it fails until the last release of
// the base library destroys it; the helper made after the next bring-up works.
TEST_F(PublicHelperTest, InitBeforeTheBringUpFailsAndTheNextHelperWorks) {
  CPublicHelper* helper = CPublicHelper::Instance();
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->Init(ModuleMarker()), -1);
  EXPECT_EQ(helper->QueryFileExtension(L"/data/sample.zip"), L"");
  ASSERT_EQ(InitBase(), 1);
  UninitBase();
  ASSERT_EQ(InitBase(), 1);
  helper = CPublicHelper::Instance();
  EXPECT_EQ(helper->Init(ModuleMarker()), 0);
  EXPECT_EQ(helper->QueryFileExtension(L"/data/sample.zip"), L"zip");
  UninitBase();
}

TEST_F(PublicHelperTest, InitWithoutAProductDirectoryOrModuleLocationFailsAndIsTriedAgain) {
  const struct {
    const char* why;
    std::string root;  // what the value object is made from
  } cases[] = {
      // No root: no product directory and no module location.
      {"no product directory", "relative/root/"},
      // The location does not fit the helper's buffer of 1024 characters.
      {"module location too long", "/" + std::string(1100, 'd') + "/"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(InitBase(), 1) << c.why;
    setenv("NRX_SDKROOTPATH", c.root.c_str(), 1);
    ExpectFailedThenInitialisedOnceTheRootIsBack(c.why);
    // The last release destroys the helper, so the next case starts with a new one.
    UninitBase();
  }
}

}  // namespace
