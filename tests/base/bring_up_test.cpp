// Bring-up and tear-down of the base library against the stand-ins of the SDK root, with
// the loader, module objects, special values and the helper that holds them.
#include "base/loader/bring_up.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/loader/hull_loader.h"
#include "base/loader/module_object.h"
#include "base/loader/public_helper.h"
#include "base/loader/sdk_paths.h"
#include "base/object/single_instance.h"
#include "standin_access.h"

namespace {

using testing_support::kSdkRoot;
using testing_support::StandIn;

// The count is static and no test resets it, so it outlives every tear-down of the base library. A
// second user of this type in the same process would upset the absolute count expected below.
struct Counted {
  static inline int constructions = 0;
  Counted() { ++constructions; }
};

class BringUpTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. The foreign root has to be in the environment before any
  // bring-up, so that the bring-up test can show it being replaced.
  static void SetUpTestSuite() {
    testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
    setenv("NRX_SDKROOTPATH", "/opt/other", 1);
  }
  // Tests that count calls read the counts first and compare with that value plus one, so
  // bring-ups made by earlier tests do not matter.
  StandIn hullbase{"libhullbase.so"};
  StandIn module_base{"modules/libmodule_base.so"};
};

// Has to stay ahead of the tests that call InitBase: they share the process, and the root becomes
// known with the first bring-up.
TEST_F(BringUpTest, RootIsUnknownBeforeTheFirstBringUp) {
  EXPECT_EQ(Base::GetSdkRootPath(), "");
  EXPECT_EQ(QuerySdkRootPath(), L"");
  EXPECT_EQ(Base::GetModuleHandleByName(NRX_MODULE_BASE), nullptr);
}

// Bring-ups are counted. The second InitBase starts nothing, the first UninitBase leaves one user
// and stops nothing, and the second stops the runtime. A surplus UninitBase still answers 1 but
// must not stop it again.
TEST_F(BringUpTest, BringUpReplacesTheHostRootAndStartsTheRuntimeOnce) {
  int starts = hullbase.Count("runtime.start");
  int stops = hullbase.Count("runtime.stop");
  int setups = module_base.Count("startup.setup");

  ASSERT_EQ(InitBase(), 1);
  EXPECT_EQ(std::string(getenv("NRX_SDKROOTPATH")), kSdkRoot);
  EXPECT_EQ(Base::GetSdkRootPath(), kSdkRoot);
  ASSERT_EQ(InitBase(), 1);
  EXPECT_EQ(hullbase.Count("runtime.start"), starts + 1);
  EXPECT_EQ(module_base.Count("startup.setup"), setups + 1);

  EXPECT_EQ(UninitBase(), 1);
  EXPECT_EQ(hullbase.Count("runtime.stop"), stops);  // one user is left
  EXPECT_EQ(UninitBase(), 1);
  EXPECT_EQ(hullbase.Count("runtime.stop"), stops + 1);
  EXPECT_EQ(UninitBase(), 1);  // already down: nothing happens
  EXPECT_EQ(hullbase.Count("runtime.stop"), stops + 1);
}

TEST_F(BringUpTest, TheBaseLibraryReportsTheRootOfThisLibrary) {
  ASSERT_EQ(InitBase(), 1);
  // Widens the root one char at a time, which gives the right text only while the root is plain
  // ASCII.
  std::wstring root(kSdkRoot.begin(), kSdkRoot.end());
  EXPECT_EQ(QuerySdkRootPath(), root);
  EXPECT_NE(ModuleMarker(), nullptr);
  UninitBase();
}

// The two calls in the first span share one object, and the call after the new bring-up makes
// another, hence two constructions for three calls.
TEST_F(BringUpTest, SingletonsAreMadeAnewAfterAFullTearDown) {
  ASSERT_EQ(InitBase(), 1);
  Base::single_instance<Counted>::instance();
  Base::single_instance<Counted>::instance();
  UninitBase();
  ASSERT_EQ(InitBase(), 1);
  Base::single_instance<Counted>::instance();
  EXPECT_EQ(Counted::constructions, 2);
  UninitBase();
}

// After the last tear-down nothing reopens the base libraries behind the bring-up's back:
// they would stay open, uncounted, with no runtime started.
TEST_F(BringUpTest, ModulesAreFoundOnlyWhileTheBaseLibraryIsUp) {
  ASSERT_EQ(InitBase(), 1);
  EXPECT_NE(Base::GetModuleHandleByName(NRX_MODULE_BASE), nullptr);
  UninitBase();
  EXPECT_EQ(Base::GetModuleHandleByName(NRX_MODULE_BASE), nullptr);
  EXPECT_FALSE(NrxBase::CModuleObject(NRX_MODULE_BASE).IsValid());
  ASSERT_EQ(InitBase(), 1);
  EXPECT_TRUE(NrxBase::CModuleObject(NRX_MODULE_BASE).IsValid());
  UninitBase();
}

TEST_F(BringUpTest, ModuleObjectsAnswerTheirCodes) {
  ASSERT_EQ(InitBase(), 1);
  NrxBase::CModuleObject unknown(L"module.unknown");
  NrxBase::CModuleObject base(NRX_MODULE_BASE);
  void* out = nullptr;
  EXPECT_FALSE(unknown.IsValid());
  EXPECT_EQ(unknown.CreateInstance(IID_ISpecialValue, &out), NRX_E_NOINTERFACE);
  // The null out pointer is judged before the module: the same unknown module that answered
  // NRX_E_NOINTERFACE above now answers NRX_E_INVALIDARG.
  EXPECT_EQ(unknown.CreateInstance(IID_ISpecialValue, nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(base.CreateInstance(IID_ISpecialValue, nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(_nrx_smart_ptr_t<ISpecialValue>(unknown), nullptr);

  // The pointer asks the module object for the interface itself. A failure shows only as a null
  // pointer, as with the unknown module above, so it must be checked before use.
  _nrx_smart_ptr_t<ISpecialValue> values(base);
  ASSERT_NE(values, nullptr);
  // "conf/" is appended with no separator, so this holds only for a root that ends in a slash.
  EXPECT_EQ(std::wstring(values->GetConfigDir()),
            std::wstring(kSdkRoot.begin(), kSdkRoot.end()) + L"conf/");
  UninitBase();
}

TEST_F(BringUpTest, PublicHelperAnswersExtensionsOnceInitialised) {
  ASSERT_EQ(InitBase(), 1);
  CPublicHelper* helper = CPublicHelper::Instance();
  // A query before Init gives an empty text, the same answer as for a name with no extension, so
  // callers cannot tell the two apart.
  EXPECT_EQ(helper->QueryFileExtension(L"/data/sample.ZIP"), L"");
  ASSERT_EQ(helper->Init(ModuleMarker()), 0);
  // Repeating Init with the same marker is a success, not an error.
  EXPECT_EQ(helper->Init(ModuleMarker()), 0);
  // Each answer is the caller's own: a later query does not change an earlier one.
  std::wstring first = helper->QueryFileExtension(L"/data/sample.ZIP");
  EXPECT_EQ(helper->QueryFileExtension(L"/data/other.rar"), L"rar");
  EXPECT_EQ(first, L"ZIP");
  EXPECT_EQ(helper->QueryFileExtension(L"/data/no_extension"), L"");
  EXPECT_EQ(CPublicHelper::GetProcAddress(nullptr, "CreateNrxObject"), nullptr);
  void* module = Base::GetModuleHandleByName(NRX_MODULE_BASE);
  EXPECT_NE(CPublicHelper::GetProcAddress(module, "CreateNrxObject"), nullptr);
  EXPECT_EQ(CPublicHelper::GetProcAddress(module, "NoSuchSymbol"), nullptr);
  UninitBase();
}

TEST(BuildVersionTest, NamesTheLibrary) {
  EXPECT_STREQ(GetBuildVersionString(), "1.0.0.1058_libjzsdk");
}

}  // namespace
