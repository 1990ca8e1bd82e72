// Set-up of the scan manager against the stand-in engines: which engines load, in what
// order, and what each is told; profile entries that are skipped; shut-down.
#include <algorithm>
#include <string>
#include <vector>

#include "cloud/mid_provider.h"
#include "hullapi/hullapi_string.h"
#include "scan_mgr_fixture.h"

namespace {

using namespace scan_mgr_testing;

// One bring-up for the whole executable (the requests tests share it).
const auto* environment = ::testing::AddGlobalTestEnvironment(new ScanMgrEnvironment);

// Inits the manager, reads the journal, shuts down.
std::vector<std::string> InitAndJournal() {
  // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns void.
  // After a failed Init the shut-down below still runs, so the next test doesn't inherit a
  // half-started manager.
  EXPECT_TRUE(Manager()->Init());
  // Read before Uninit, so no shut-down lines get in. The journal is emptied by LoadSettings, not
  // here: a caller that skips it would also see the lines of an earlier test.
  std::vector<std::string> lines = JournalLines();
  Manager()->Uninit();
  return lines;
}

TEST(ScanMgrSetup, LoadsTheWantedEnginesInAscendingIdOrder) {
  struct Case {
    const char* use_yak;
    const char* use_cloud;
    std::vector<unsigned> ids;
  };
  // "use_yak" decides on engine 2 and "usecloudquery" on engine 1, each without touching the
  // other.
  for (const Case& c : {Case{"1", "1", {1, 2}}, Case{"1", "0", {2}}, Case{"0", "1", {1}}}) {
    LoadSettings({{"use_yak", c.use_yak}, {"usecloudquery", c.use_cloud}});
    // The local engine listed first: the ids stay ascending.
    WriteProfile(
        {{LocalEntry(), "journal=\"journal.txt\""}, {CloudEntry(), "journal=\"journal.txt\""}});
    ASSERT_TRUE(Manager()->Init());
    EXPECT_EQ(Manager()->GetEngineIds(), c.ids);
    // Lookup must agree with the id list: with {"1", "0"}, id 2 is found and id 1 gives null.
    for (unsigned id : {1u, 2u}) {
      bool loaded = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
      EXPECT_EQ(Manager()->FindEngine(static_cast<int32_t>(id)) != nullptr, loaded);
    }
    Manager()->Uninit();
    // Shut-down has to empty both the list and the lookup, as the next round inits the same single
    // instance with other settings.
    EXPECT_TRUE(Manager()->GetEngineIds().empty());
    EXPECT_EQ(Manager()->FindEngine(2), nullptr);
  }
}

TEST(ScanMgrSetup, FailsWithoutAnyEngine) {
  LoadSettings({{"use_yak", "0"}, {"usecloudquery", "0"}});
  WriteStandardProfile();
  EXPECT_FALSE(Manager()->Init());
  // Called even though Init failed: the manager is shared by the whole executable and the next
  // test inits it again.
  Manager()->Uninit();
}

// The expected numbers fit workers + handlers + 1 for the local engine and 2 * workers + 1 for the
// cloud engine. With 3 and 2 that is 6 and 7, the one case that tells the two sums apart; "0" and
// "-2" both count as 1 and give 3 for each.
TEST(ScanMgrSetup, TellsEachEngineItsInstanceCount) {
  struct Case {
    const char* workers;
    const char* handlers;
    const char* local;
    const char* cloud;
  };
  // Counts below 1 count as 1 where pools are sized.
  for (const Case& c :
       {Case{"4", "4", "instances 9", "instances 9"}, Case{"3", "2", "instances 6", "instances 7"},
        Case{"0", "-2", "instances 3", "instances 3"}}) {
    LoadSettings({{"workerthread", c.workers}, {"handlerthread", c.handlers}});
    WriteStandardProfile();
    std::vector<std::string> lines = InitAndJournal();
    EXPECT_TRUE(Contains(lines, std::string("local ") + c.local)) << c.workers;
    EXPECT_TRUE(Contains(lines, std::string("cloud ") + c.cloud)) << c.workers;
    EXPECT_TRUE(Contains(lines, "local id 2"));
    EXPECT_TRUE(Contains(lines, "cloud id 1"));
  }
}

TEST(ScanMgrSetup, SendsTheLocalEngineOptions) {
  // The PDF limit is set in MiB and sent in bytes: 10 * 1048576 = 10485760.
  LoadSettings({{"max_pdf_size", "10"},
                {"scan_level", "100"},
                {"pack_extract_maxfilesize", "0"},
                {"get_package_levels", "1"},
                {"use_yak_mpe", "1"},
                {"use_yak_pua", "0"},
                {"use_yak_heuristic", "1"},
                {"use_yak_sildloading", "0"}});
  WriteStandardProfile();
  std::vector<std::string> lines = InitAndJournal();
  for (const char* line :
       {"local option yak_scanfiles=-1", "local option yak_scanlevels=100",
        "local option yak_maxpdfsize=10485760", "local option jz_pack_extract_maxfilesize=0",
        "local option scanner_opt_key_needwritesaferesult=1", "local option yak_mpscan=1",
        "local option yak_pe_record_pua=0", "local option yak_pe_heuristic=1",
        "local option yak_pe_dll_sildloading=0"}) {
    EXPECT_TRUE(Contains(lines, line)) << line;
  }
  // This option belongs to the cloud engine, whose test expects the same line with the "cloud"
  // prefix.
  EXPECT_FALSE(Contains(lines, "local option scanner_opt_zce_combo=scan"));
}

TEST(ScanMgrSetup, HoldsSizeSettingsToWhat32BitsCarry) {
  // 4096 MiB and more would wrap to a small byte count.
  LoadSettings({{"max_pdf_size", "5000"}});
  WriteStandardProfile();
  EXPECT_TRUE(Contains(InitAndJournal(), "local option yak_maxpdfsize=4293918720"));
}

TEST(ScanMgrSetup, SendsTheCloudEngineOptions) {
  struct Case {
    const char* address;
    const char* sent;
  };
  for (const Case& c :
       {Case{"", "cloudquery.jzsdk.invalid:8443"}, Case{"10.1.2.3:9000", "10.1.2.3:9000"}}) {
    // LoadSettings drops a key whose value is "", so the first case runs without the setting and
    // expects the default address.
    LoadSettings({{"private_cloudquery_addr", c.address}});
    WriteStandardProfile();
    std::vector<std::string> lines = InitAndJournal();
    EXPECT_TRUE(
        Contains(lines, std::string("cloud option scanner_opt_zce_cloudquery_addr=") + c.sent));
    EXPECT_TRUE(Contains(lines, "cloud option scanner_opt_zce_cloudquery_certpath=" + Root() +
                                    "conf/cloudquery.cfg.yaml"));
    // This machine's identifier (empty without tables, eth0 and container id).
    const std::string id =
        WToUtf8(Base::single_instance<CMidProvider>::instance()->GetMachineId().c_str());
    // The literals are wrapped in std::string because a braced list in a range-for needs one
    // element type, and the two concatenations already have it.
    for (const std::string& line :
         {std::string("cloud option scanner_assertId=0"),
          std::string("cloud option scanner_assertOid=0"),
          "cloud option scanner_opt_zce_cloudqueryclientid=" + id,
          "cloud option scanner_opt_zce_cloudquerymid=" + id,
          std::string("cloud option scanner_opt_zce_combo=scan"),
          std::string("cloud option scanner_opt_zce_product=virezirezar")}) {
      EXPECT_TRUE(Contains(lines, line)) << line;
    }
    EXPECT_FALSE(Contains(lines, "cloud option yak_mpscan=0"));
  }
}

TEST(ScanMgrSetup, SkipsBadProfileEntriesAndLoadsTheOthers) {
  LoadSettings();
  std::string journal = "journal=\"journal.txt\"";
  // The first two entries carry the cloud engine's valid class id, so only their ids can rule them
  // out; the third has a good id and a bad class id. The valid entry comes last to show that
  // loading goes on past the bad ones.
  WriteProfile({{"clsid=\"5B0C47E1-2D6A-4F3B-9C11-7E40A2356D01\"", journal},  // no id
                {"id=\"-1\" clsid=\"5B0C47E1-2D6A-4F3B-9C11-7E40A2356D01\"", journal},
                {"id=\"1\" clsid=\"not-a-class-id\"", journal},
                {LocalEntry(), journal}});
  ASSERT_TRUE(Manager()->Init());
  EXPECT_EQ(Manager()->GetEngineIds(), std::vector<unsigned>{2});
  Manager()->Uninit();
  // The default settings want the cloud engine, so its absence comes from the entries. No init
  // line means it was not even started and then undone.
  EXPECT_FALSE(Contains(JournalLines(), "cloud init"));
}

TEST(ScanMgrSetup, UndoesAnEngineListedTwiceUnderOneId) {
  LoadSettings();
  std::string journal = "journal=\"journal.txt\"";
  WriteProfile({{LocalEntry(), journal}, {LocalEntry(), journal}});
  ASSERT_TRUE(Manager()->Init());
  EXPECT_EQ(Manager()->GetEngineIds(), std::vector<unsigned>{2});
  std::vector<std::string> lines = JournalLines();
  // The second copy is initialised before it is turned away, hence two inits and one uninit while
  // the manager is still up.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "local init"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "local uninit"), 1);
  Manager()->Uninit();
  lines = JournalLines();
  // The surviving engine adds the second uninit, so each init is matched by one.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "local uninit"), 2);
}

TEST(ScanMgrSetup, ReloadsEveryEngineAndUninitsThemAtShutDown) {
  LoadSettings();
  WriteStandardProfile();
  ASSERT_TRUE(Manager()->Init());
  Manager()->ReloadEngines();
  Manager()->Uninit();
  std::vector<std::string> lines = JournalLines();
  for (const char* engine : {"cloud", "local"}) {
    std::string name(engine);
    // Contains looks for a whole line anywhere in the journal, so the order of these three steps
    // is not checked.
    EXPECT_TRUE(Contains(lines, name + " option engine_unloaddef=1"));
    EXPECT_TRUE(Contains(lines, name + " reload"));
    EXPECT_TRUE(Contains(lines, name + " uninit"));
  }
}

TEST(ScanMgrSetup, PassesNoPrivateNodeWhenTheEntryHasNone) {
  // The cloud engine is off because it would detect the test string too and hide a local engine
  // that doesn't work.
  LoadSettings({{"usecloudquery", "0"}});
  // Without its private node the local engine still loads (it knows the test string).
  WriteProfile({{LocalEntry(), "-"}});
  ASSERT_TRUE(Manager()->Init());
  EXPECT_EQ(Manager()->GetEngineIds(), std::vector<unsigned>{2});
  SyncAnswer answer = Take(Manager()->SyncScanMem(kEicar.data(), kEicar.size()));
  EXPECT_TRUE(answer.detected);
  Manager()->Uninit();
}

}  // namespace
