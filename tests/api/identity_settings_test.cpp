// The identity texts of the settings facade, read from the section "identity".
#include <gtest/gtest.h>

#include <string>

#include "base/config/conf_helper.h"
#include "base_library_suite.h"
#include "standin_access.h"
#include "temp_sdk_root.h"

namespace {

// The helper and the directory are plain members, so each test starts with a helper that has
// loaded nothing.
class IdentitySettingsTest : public testing_support::BaseLibrarySuite {
 protected:
  // Every call writes the same file name and loads it into the same helper, so a later
  // configuration has to replace an earlier one completely.
  void Load(const std::string& content) {
    dir_.Write("conf/jzsdk.ini", content);
    helper_.Load((dir_.path() + "conf/jzsdk.ini").c_str());
  }

  testing_support::TempSdkRoot dir_;
  CJzConfHelper helper_;
};

// The four wide texts are the answers expected once content is loaded; name only labels a failed
// case.
struct IdentityCase {
  const char* name;
  const char* content;
  const wchar_t* identity_a;
  const wchar_t* identity_b;
  const wchar_t* asset_id;
  const wchar_t* asset_oid;
};

TEST_F(IdentitySettingsTest, TextsAreReadFromTheirSectionAndAssetsDefaultToZero) {
  const IdentityCase cases[] = {
      {"configured",
       "[identity]\nidentity_a=alpha\nidentity_b=beta\nasset_id=1234567890123\nasset_oid=42\n",
       L"alpha", L"beta", L"1234567890123", L"42"},
      {"empty or absent", "[identity]\nidentity_a=\nasset_id=\n[scan]\nworkerthread=2\n", L"", L"",
       L"0", L"0"},
      {"in another section", "[scan]\nidentity_a=elsewhere\nasset_id=9\n", L"", L"", L"0", L"0"},
  };
  // The order counts: after "configured" the helper has held alpha and 42, so the later cases also
  // fail if old texts survive a new Load. In the second case, identity_a and asset_id are present
  // but empty while identity_b and asset_oid are missing, and both kinds must give the same
  // defaults.
  for (const IdentityCase& c : cases) {
    Load(c.content);
    EXPECT_EQ(helper_.GetIdentityA(), c.identity_a) << c.name;
    EXPECT_EQ(helper_.GetIdentityB(), c.identity_b) << c.name;
    EXPECT_EQ(helper_.GetAssetId(), c.asset_id) << c.name;
    EXPECT_EQ(helper_.GetAssetOid(), c.asset_oid) << c.name;
  }
}

TEST_F(IdentitySettingsTest, WithoutAStoreTheFixedAnswersHold) {
  // Nothing was loaded in this test, so Release must also be harmless on a helper that never read
  // a file.
  helper_.Release();
  EXPECT_EQ(helper_.GetIdentityA(), L"");
  EXPECT_EQ(helper_.GetAssetId(), L"0");
  EXPECT_EQ(helper_.GetAssetOid(), L"0");
}

TEST_F(IdentitySettingsTest, TheSampleConfigurationHoldsTheDefaults) {
  // Reads the configuration in the build's SDK root, not one written here, so giving an identity
  // key a value there breaks this test.
  helper_.Load((testing_support::kSdkRoot + "conf/jzsdk.ini").c_str());
  EXPECT_EQ(helper_.GetIdentityA(), L"");
  EXPECT_EQ(helper_.GetIdentityB(), L"");
  EXPECT_EQ(helper_.GetAssetId(), L"0");
  EXPECT_EQ(helper_.GetAssetOid(), L"0");
}

}  // namespace
