// The main names that the scan-result builder takes from the installation's virus-class
// table, for a detected item and for each infected member of an archive: the classified
// "VIRUS_MAIN_NAME", or "unknown" without a usable table or a fitting class. Each case
// brings the base library up from a private SDK root whose conf/ holds the table.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "scan_result_test_support.h"
#include "virus_class_test_fixture.h"

namespace {

using testing_support::Class;
using testing_support::NameRule;
using testing_support::OwnedResult;
using testing_support::Table;
using testing_support::TempSdkRoot;

class MainNameTest : public testing_support::ScanResultTest {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempSdkRoot;
    ASSERT_TRUE(root_->LinkStandIns());
    testing_support::PretendLibraryIsAt(&LibraryInRoot);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static std::string LibraryInRoot() { return root_->LibraryPath(); }

  // The table the helper made in this case reads; none for an empty text.
  static void InstallTable(const std::string& xml) {
    std::remove((root_->path() + "conf/VirusClass.xml").c_str());
    if (!xml.empty()) root_->Write("conf/VirusClass.xml", xml);
  }
  // A detected archive reported by the local engine as `virus_name`, with the infected
  // members "a.exe" and "b.exe" named as given.
  _nrx_smart_ptr_t<IJZScanItem> InfectedArchive(const wchar_t* virus_name, const wchar_t* member_a,
                                                const wchar_t* member_b) {
    KeepContainerMembers(true);
    auto item = FileItem({{item_keys::kFileClassSdk, 1}}, {{item_keys::kFilePath, L"/s/p.zip"}});
    for (const auto& member : {std::make_pair(L"a.exe", member_a), {L"b.exe", member_b}}) {
      auto report = Verdict(member.second, 1, 2, 0);
      report->SetInt32(item_keys::kIsSubstreamVirus, 1);
      report->SetWString(item_keys::kFileName, member.first);
      item->AddScannerResult(2, report.Get());
    }
    auto whole = Verdict(virus_name, 1, 2, 0);
    item->AddScannerResult(2, whole.Get());
    item->SetScanResult(whole.Get());
    return item;
  }

  static TempSdkRoot* root_;
};

TempSdkRoot* MainNameTest::root_ = nullptr;

const std::string kWormTable =
    Table(Class("0", "Fallback", "") + Class("5", "Worm", NameRule("begin", "Worm.")));

struct Case {
  const char* what;
  std::string table;
  const char* item;
  const char* member_a;
  const char* member_b;
};

class MainNameCaseTest : public MainNameTest, public ::testing::WithParamInterface<Case> {};

TEST_P(MainNameCaseTest, TheItemAndEachMemberTakeTheirClassesMainName) {
  const Case& c = GetParam();
  InstallTable(c.table);
  auto item = InfectedArchive(L"Worm.Whole", L"Worm.A", L"Other.B");
  OwnedResult result(Helper().MakeScanResult(item.Get(), true));
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result->GetMainName(), c.item);
  std::vector<std::string> members;
  for (unsigned index = 0; index < result->GetSubResultCount(); ++index) {
    IJzSubResult* member = nullptr;
    ASSERT_EQ(result->GetSubResult(static_cast<int>(index), &member), 0);
    members.push_back(std::string(member->GetFileName()) + " " + member->GetMainName());
  }
  EXPECT_EQ(members, (std::vector<std::string>{std::string("a.exe ") + c.member_a,
                                               std::string("b.exe ") + c.member_b}));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MainNameCaseTest,
    ::testing::Values(
        Case{"a table", kWormTable, "Worm", "Worm", "Fallback"},
        Case{"no default class",
             Table(Class("5", "Worm", NameRule("begin", "Worm.")) +
                   Class("6", "Cloud",
                         testing_support::Rule("1", "virus_name", "string", "contain", ""))),
             "Worm", "Worm", "unknown"},
        Case{"no table", "", "unknown", "unknown", "unknown"},
        Case{"a table without virusclasses", "<profile><classes/></profile>", "unknown", "unknown",
             "unknown"},
        Case{"a malformed table", Table(Class("x", "Worm", NameRule("begin", "Worm."))), "unknown",
             "unknown", "unknown"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
