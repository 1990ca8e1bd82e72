// Results built from finished scan items: verdicts, hashes, engine ids, the "jz_"
// properties, container members, failed scans, error results and running out of memory.
#include "scan/results/scan_result_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/result/jz_sub_result_impl.h"
#include "scan/items/scan_failure_mark.h"
#include "scan/results/handle_result_helper.h"
#include "scan_result_test_support.h"

namespace {

using testing_support::OwnedResult;
using testing_support::ScanResultTest;

// Engine ids under which the tests file reports with AddScannerResult. Which of the two has
// reported decides whose verdict and whose package properties a result takes.
constexpr int32_t kCloud = 1;
constexpr int32_t kLocal = 2;

// A missing merged result and a merged risk order of 0 must come out alike: not detected, yet
// successful. The third case shows the fallbacks when the inputs are absent: file type -1,
// with-pass 0 and levels 0, so the properties exist even when nothing supplied them.
TEST_F(ScanResultTest, AnUndetectedItemGivesASafeResultWithHashesAndFileProperties) {
  struct Case {
    const char* what;
    bool merged;        // a merged scan result with "risk_order" 0
    bool with_type;     // "file_type" 7 in the basic information
    bool local_report;  // engine 2 reported the package properties
    int32_t expected_type;
    int32_t expected_with_pass;
    int32_t expected_levels;
  };
  const Case cases[] = {
      {"no merged result", false, true, true, 7, 1, 3},
      {"risk order 0", true, true, true, 7, 1, 3},
      {"no file type, no local report", false, false, false, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The third case spells out the same path and hashes by hand because HashedFile also sets file
    // type 7, which that case must lack.
    auto item = c.with_type ? HashedFile()
                            : FileItem({}, {{item_keys::kFilePath, L"/samples/a.exe"},
                                            {item_keys::kFileMd5, L"md5text"},
                                            {item_keys::kFileSha1, L"sha1text"}});
    if (c.merged) item->SetScanResult(Bag({{item_keys::kRiskOrder, 0}}).Get());
    if (c.local_report)
      item->AddScannerResult(
          kLocal, Bag({{item_keys::kIsPackWithPass, 1}, {item_keys::kPackLevels, 3}}).Get());
    // Counted after the reports are added, so a difference seen later can come only from building
    // the result.
    const uint32_t references = References(item.Get());

    OwnedResult result(Helper().MakeScanResult(item.Get(), true));
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->IsDetected());
    EXPECT_TRUE(result->IsSuccess());
    ExpectHashedFileIdentity(result.get());
    EXPECT_STREQ(result->GetVirusName(), "");
    EXPECT_STREQ(result->GetMainName(), "");
    EXPECT_EQ(result->GetScannerId(), 0u);
    EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_file_type"), c.expected_type);
    EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_package_with_pass"), c.expected_with_pass);
    EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_package_levels"), c.expected_levels);
    // Null means the property is absent, which differs from a property holding 0. An undetected
    // item without a verdict gets no threat flag, and a plain file gets no process id.
    EXPECT_EQ(result->GetProperty("jz_threat_virus"), nullptr);
    EXPECT_EQ(result->GetProperty("jz_p_pid"), nullptr);
    EXPECT_EQ(References(item.Get()), references) << "a safe result keeps no scan item";
  }
}

// The name, engine id and detection come from the merged verdict, while the package flags and the
// threat flag come from engine 2's own report. The two sources disagree on the threat flag on
// purpose, to show which one is read.
TEST_F(ScanResultTest, ADetectedItemTakesTheMergedVerdictAndTheLocalEnginesFlags) {
  auto item = HashedFile();
  item->AddScannerResult(kLocal, Bag({{item_keys::kThreatVirus, 1},
                                      {item_keys::kIsPackWithPass, 1},
                                      {item_keys::kPackLevels, 2}})
                                     .Get());
  // Verdict takes the name, the risk order, the engine id and the threat flag. Here risk order 1
  // makes it a detection, 2 becomes the scanner id, and the threat flag 0 loses to the 1 in engine
  // 2's report.
  item->SetScanResult(Verdict(L"Trojan.Merged", 1, 2, 0).Get());
  const uint32_t references = References(item.Get());

  OwnedResult result(Helper().MakeScanResult(item.Get(), true));
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->IsDetected());
  EXPECT_TRUE(result->IsSuccess());
  ExpectHashedFileIdentity(result.get());
  EXPECT_STREQ(result->GetVirusName(), "Trojan.Merged");
  EXPECT_STREQ(result->GetMainName(), "Trojan");  // the sample table's "Trojan." class
  EXPECT_EQ(result->GetScannerId(), 2u);
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_NOT_HANDLED);
  EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_file_type"), 7);
  EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_package_with_pass"), 1);
  EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_package_levels"), 2);
  EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_threat_virus"), 1) << "engine 2's flag wins";
  EXPECT_EQ(result->GetSubResultCount(), 0u);
  EXPECT_EQ(References(item.Get()), references + 1) << "kept for later handling";
  // Destroying the result must give back its one reference, otherwise the item would outlive its
  // last user.
  result.reset();
  EXPECT_EQ(References(item.Get()), references);
}

// The cloud verdict replaces the merged one only if two conditions hold together: this is the last
// step, and the local engine filed no report. The second and third cases each break one condition
// and get the merged view back.
TEST_F(ScanResultTest, OnlyTheLastStepOfACloudOnlyDetectionTakesTheCloudVerdict) {
  struct Case {
    const char* what;
    bool last_step;
    bool local_report;
    const char* virus_name;
    unsigned scanner_id;
    int32_t threat;
    const char* main_name;  // the class of the bundle the result was built from
  };
  const Case cases[] = {
      {"last step, cloud alone", true, false, "Cloud.Own", 1, 1, "CloudRisk"},
      {"earlier step", false, false, "Merged.View", 9, 0, "Malware"},
      {"last step, local engine reported", true, true, "Merged.View", 9, 0, "Malware"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = HashedFile();
    item->AddScannerResult(kCloud, Verdict(L"Cloud.Own", 1, 1, 1).Get());
    // The report holds only risk order 0, so it detects nothing. Its mere presence is enough to
    // keep the merged verdict in force.
    if (c.local_report) item->AddScannerResult(kLocal, Bag({{item_keys::kRiskOrder, 0}}).Get());
    // Every value that is checked differs from the cloud report: engine 9 against 1, threat flag 0
    // against 1, and another name. A mixture of the two sources would therefore show.
    item->SetScanResult(Verdict(L"Merged.View", 1, 9, 0).Get());

    OwnedResult result(Helper().MakeScanResult(item.Get(), c.last_step));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->IsDetected());
    EXPECT_STREQ(result->GetVirusName(), c.virus_name);
    EXPECT_EQ(result->GetScannerId(), c.scanner_id);
    EXPECT_STREQ(result->GetMainName(), c.main_name);
    EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_threat_virus"), c.threat);
    // No report here carries package properties, so both fall back to 0 even for a detection.
    EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_package_with_pass"), 0);
    EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_package_levels"), 0);
  }
}

// Risk order 0 blanks the virus name and the class, but the engine id 2 and the threat flag 1 of
// the same bundle still reach the result.
TEST_F(ScanResultTest, AVerdictWithoutRiskClassIsNotADetectionButKeepsTheRest) {
  auto item = HashedFile();
  item->SetScanResult(Verdict(L"Grey.Ware", 0, 2, 1).Get());
  const uint32_t references = References(item.Get());

  OwnedResult result(Helper().MakeScanResult(item.Get(), true));
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->IsDetected());
  EXPECT_TRUE(result->IsSuccess());
  EXPECT_STREQ(result->GetVirusName(), "");
  EXPECT_STREQ(result->GetMainName(), "");
  EXPECT_EQ(result->GetScannerId(), 2u);
  EXPECT_STREQ(result->GetFileMd5(), "md5text");
  EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_threat_virus"), 1);
  EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_file_type"), 7);
  // Unlike the first test's bundle that holds nothing but risk order 0, this fuller verdict makes
  // the result hold the item, although nothing was detected.
  EXPECT_EQ(References(item.Get()), references + 1);
}

// The process id is reported whether or not something was detected, and as -1 when unknown. The
// module name needs both a detection and a non-empty name, otherwise the property is left out.
TEST_F(ScanResultTest, ProcessMemoryItemsCarryTheProcessIdAndDetectionsTheModuleName) {
  struct Case {
    const char* what;
    bool detected;
    bool with_pid;
    const wchar_t* module_name;  // null: none in the basic information
    int64_t expected_pid;
    const char* expected_module;  // null: no "jz_p_mname"
  };
  const Case cases[] = {
      {"detected", true, true, L"/usr/lib/libbad.so", 0x123456789, "/usr/lib/libbad.so"},
      {"safe", false, true, L"/usr/lib/libbad.so", 0x123456789, nullptr},
      {"detected without pid", true, false, L"m.so", -1, "m.so"},
      {"detected, empty module name", true, true, L"", 0x123456789, nullptr},
      {"detected, no module name", true, true, nullptr, 0x123456789, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto item =
        FileItem({{item_keys::kSdkIsProcessStream, 1}}, {{item_keys::kFilePath, L"/bin/x"}});
    auto basic = Bag({});
    // The value needs more than 32 bits: 0x123456789 cut to 32 bits would read 0x23456789, so a
    // narrowing anywhere on the way fails the test. Without a pid the key is absent, not 0.
    if (c.with_pid) basic->SetInt64(item_keys::kSdkBasicPid, 0x123456789);
    if (c.module_name != nullptr) basic->SetWString(item_keys::kSdkBasicModuleName, c.module_name);
    item->SetBasicInfo(basic.Get());
    if (c.detected) item->SetScanResult(Verdict(L"Mem.Bad", 1, 2, 0).Get());

    OwnedResult result(Helper().MakeScanResult(item.Get(), true));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->IsDetected(), c.detected);
    EXPECT_EQ(IntProperty<int64_t>(result.get(), "jz_p_pid"), c.expected_pid);
    // The null check comes first because an empty module name must give no property at all, not an
    // empty string.
    if (c.expected_module == nullptr)
      EXPECT_EQ(result->GetProperty("jz_p_mname"), nullptr);
    else
      EXPECT_STREQ(result->GetProperty("jz_p_mname"), c.expected_module);
  }
  // Items that are not process memory carry neither.
  auto file = HashedFile();
  file->SetScanResult(Verdict(L"File.Bad", 1, 2, 0).Get());
  OwnedResult result(Helper().MakeScanResult(file.Get(), true));
  ASSERT_NE(result, nullptr);
  // A process item without a pid would answer -1 here, so null shows that the property was never
  // added. The item is detected, so a lack of detection cannot explain the missing module name
  // either.
  EXPECT_EQ(result->GetProperty("jz_p_pid"), nullptr);
  EXPECT_EQ(result->GetProperty("jz_p_mname"), nullptr);
}

// An archive whose local engine reported the members "b.exe" and "a.exe" (in that order)
// before the whole archive; the handling answer of "a.exe" is 0.
class ArchiveResultTest : public ScanResultTest {
 protected:
  // Builds the item that the archive tests share. The file class is a parameter because 1 makes
  // the item an archive and 0 does not, which decides whether the members are used.
  _nrx_smart_ptr_t<IJZScanItem> InfectedArchive(int32_t file_class) {
    // Switched on before the reports are added. A test that wants the setting off must change it
    // after this call, since calling this again turns it back on.
    KeepContainerMembers(true);
    auto item = FileItem({{item_keys::kFileClassSdk, file_class}},
                         {{item_keys::kFilePath, L"/samples/pack.zip"}});
    // Added in reverse name order, so a result that merely kept the order of arrival would list
    // b.exe first and fail the order test.
    for (const wchar_t* name : {L"b.exe", L"a.exe"}) {
      auto report = Verdict(name[0] == L'a' ? L"Virus.A" : L"Virus.B", 1, 2, 0);
      // Marks the report as being about a member, named by the file name below. The report on the
      // whole archive has neither key, though it is filed under the same engine id.
      report->SetInt32(item_keys::kIsSubstreamVirus, 1);
      report->SetWString(item_keys::kFileName, name);
      item->AddScannerResult(kLocal, report.Get());
    }
    auto whole = Verdict(L"Virus.B", 1, 2, 0);
    item->AddScannerResult(kLocal, whole.Get());
    item->SetScanResult(whole.Get());
    // Only a.exe gets a handling answer, so the two members end with different statuses: success
    // for a.exe, not handled for b.exe.
    Impl(item.Get())->SetSubstreamHandleRet(kLocal, L"a.exe", 0);
    return item;
  }
};

// Each sub-result must join three things by member name: the virus name from that member's report,
// the class looked up for it, and the handling answer. The two members differ in name, virus and
// answer, so a mix-up between them shows.
TEST_F(ArchiveResultTest, EachReportedMemberBecomesASubResultInMemberOrder) {
  auto item = InfectedArchive(1);
  OwnedResult result(Helper().MakeScanResult(item.Get(), true));
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetSubResultCount(), 2u);
  IJzSubResult* first = nullptr;
  IJzSubResult* second = nullptr;
  // GetSubResult returns 0 on success and hands out a pointer that is not released here, so the
  // pointers are used only while the result is alive.
  ASSERT_EQ(result->GetSubResult(0, &first), 0);
  ASSERT_EQ(result->GetSubResult(1, &second), 0);
  EXPECT_STREQ(first->GetFileName(), "a.exe");
  EXPECT_STREQ(first->GetVirusName(), "Virus.A");
  EXPECT_STREQ(first->GetMainName(), "Malware");                // the sample table's default class
  EXPECT_EQ(first->GetStatus(), JZ_STATUS_SUB_HANDLE_SUCCESS);  // handling answer 0
  EXPECT_STREQ(second->GetFileName(), "b.exe");
  EXPECT_STREQ(second->GetVirusName(), "Virus.B");
  EXPECT_STREQ(second->GetMainName(), "Malware");
  EXPECT_EQ(second->GetStatus(), JZ_STATUS_NOT_HANDLED);  // no answer: 1
}

// Each case closes one of the two gates and leaves the other open: class 1 with the setting off,
// then class 0 with it on.
TEST_F(ArchiveResultTest, MembersAreLeftOutUnlessKeptAndTheItemIsAnArchive) {
  struct Case {
    const char* what;
    int32_t file_class;
    bool keep_members_when_built;
  };
  const Case cases[] = {
      {"setting off", 1, false},
      {"not an archive", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = InfectedArchive(c.file_class);
    // Must follow InfectedArchive, which turns the setting on. It is the value at the time
    // MakeScanResult runs that counts here.
    KeepContainerMembers(c.keep_members_when_built);
    OwnedResult result(Helper().MakeScanResult(item.Get(), true));
    ASSERT_NE(result, nullptr);
    // Leaving out the members does not touch the verdict on the item itself.
    EXPECT_TRUE(result->IsDetected());
    EXPECT_EQ(result->GetSubResultCount(), 0u);
  }
}

// The failure mark lives on the item and only decides the error code when there is no detection.
// Hashes and file type are still filled in for a failed scan.
TEST_F(ScanResultTest, AFailedScanIsAnsweredWithStatusOneUnlessSomethingWasDetected) {
  auto failed = HashedFile();
  EXPECT_EQ(ScanFailureStatus(failed.Get()), 0);
  ASSERT_TRUE(MarkScanFailed(failed.Get()));
  EXPECT_EQ(ScanFailureStatus(failed.Get()), JZ_STATUS_FAILED);
  OwnedResult result(Helper().MakeScanResult(failed.Get(), true));
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->IsSuccess());
  EXPECT_FALSE(result->IsDetected());
  EXPECT_EQ(result->GetErrorCode(), JZ_STATUS_FAILED);
  EXPECT_STREQ(result->GetFileMd5(), "md5text");
  EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_file_type"), 7);

  // Another engine's detection still stands.
  failed->SetScanResult(Verdict(L"Found.Anyway", 1, 1, 0).Get());
  // The item still carries its failure mark, and this second build shows that a merged risk order
  // of 1 outranks it: the error code turns from failed to success.
  OwnedResult detected(Helper().MakeScanResult(failed.Get(), true));
  ASSERT_NE(detected, nullptr);
  EXPECT_TRUE(detected->IsDetected());
  EXPECT_EQ(detected->GetErrorCode(), JZ_STATUS_SUCCESS);

  // An item without basic information takes the mark too; a null item takes none.
  auto bare = NewItem();
  ASSERT_TRUE(MarkScanFailed(bare.Get()));
  EXPECT_EQ(ScanFailureStatus(bare.Get()), JZ_STATUS_FAILED);
  EXPECT_FALSE(MarkScanFailed(nullptr));
  EXPECT_EQ(ScanFailureStatus(nullptr), 0);
}

// MakeCleanResult leaves the verdict aside. The item holds risk order 1, which MakeScanResult
// would report as a detection, yet name, engine id and threat flag stay unset while path, hash and
// file type are kept.
TEST_F(ScanResultTest, AStoppedScanGivesTheItemsSafeResultWithTheStopCode) {
  auto item = HashedFile();
  item->SetScanResult(Verdict(L"Not.Reported", 1, 2, 0).Get());
  OwnedResult result(Helper().MakeCleanResult(item.Get(), JZ_STATUS_USER_STOPPED));
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->IsDetected());
  EXPECT_EQ(result->GetErrorCode(), JZ_STATUS_USER_STOPPED);
  EXPECT_STREQ(result->GetFilePath(), "/samples/a.exe");
  EXPECT_STREQ(result->GetFileSha1(), "sha1text");
  EXPECT_STREQ(result->GetVirusName(), "");
  EXPECT_EQ(result->GetScannerId(), 0u);
  EXPECT_EQ(IntProperty<int32_t>(result.get(), "jz_file_type"), 7);
  EXPECT_EQ(result->GetProperty("jz_threat_virus"), nullptr);
}

// No scan item is involved, so there is nothing to take hashes or properties from. A null path is
// accepted and reads back as an empty string, not as null.
TEST_F(ScanResultTest, AnErrorResultCarriesOnlyThePathAndTheCode) {
  const struct {
    const char* path;
    const char* expected_path;
  } cases[] = {{"mem", "mem"}, {nullptr, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected_path);
    OwnedResult result(Helper().MakeErrorResult(c.path, JZ_STATUS_NOT_IMPLEMENTED));
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result->GetFilePath(), c.expected_path);
    EXPECT_FALSE(result->IsDetected());
    EXPECT_FALSE(result->IsSuccess());
    EXPECT_EQ(result->GetErrorCode(), JZ_STATUS_NOT_IMPLEMENTED);
    EXPECT_STREQ(result->GetFileMd5(), "");
    EXPECT_STREQ(result->GetFileSha1(), "");
    EXPECT_STREQ(result->GetVirusName(), "");
    EXPECT_STREQ(result->GetMainName(), "");
    EXPECT_EQ(result->GetScannerId(), 0u);
    // Null, not -1: the fallback value belongs to results built from an item, and an error result
    // has no such property.
    EXPECT_EQ(result->GetProperty("jz_file_type"), nullptr);
    EXPECT_EQ(result->GetSubResultCount(), 0u);
  }
}

TEST_F(ScanResultTest, AnErrorResultIsStillMadeWhenThePoolHasNoRoom) {
  const CScanResultHelper& helper = Helper();  // made first: its table set-up uses the pool
  // Arms the pool to refuse its next allocation, so an error result that needed even one pool
  // block could not be made.
  FailAt(1);
  OwnedResult result(helper.MakeErrorResult("/samples/a.exe", JZ_STATUS_OUT_OF_MEMORY));
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result->GetFilePath(), "/samples/a.exe");
  EXPECT_EQ(result->GetErrorCode(), JZ_STATUS_OUT_OF_MEMORY);
  // Compared while the result is still alive, so a pool block held by it would raise the count
  // above the fixture's baseline.
  EXPECT_EQ(Outstanding(), baseline) << "the answer lives outside the pool";
}

// Walks through the inputs in turn: null item, item without a merged result, risk order 0, then 3.
// The last value is not 1, so a test for exactly 1 would fail here.
TEST_F(ScanResultTest, IsDetectedReadsTheMergedRiskOrder) {
  EXPECT_FALSE(Helper().IsDetected(nullptr));
  auto item = HashedFile();
  EXPECT_FALSE(Helper().IsDetected(item.Get()));
  item->SetScanResult(Bag({{item_keys::kRiskOrder, 0}}).Get());
  EXPECT_FALSE(Helper().IsDetected(item.Get()));
  item->SetScanResult(Bag({{item_keys::kRiskOrder, 3}}).Get());
  EXPECT_TRUE(Helper().IsDetected(item.Get()));
}

// Round n makes the n-th pool allocation of one build fail, so the failure moves through the build
// step by step. The same item serves all rounds, so a failed build that damaged it would spoil the
// complete result expected in the last round.
TEST_F(ArchiveResultTest, EveryAllocationFailureGivesNullOrAConsistentResultAndLeaksNothing) {
  auto item = InfectedArchive(1);
  const CScanResultHelper& helper = Helper();  // made first: its table set-up uses the pool
  // Far more pool allocations than one build makes, so the last round fails none.
  constexpr long kRounds = 80;
  bool saw_null = false;
  for (long n = 1; n <= kRounds; ++n) {
    SCOPED_TRACE(n);
    FailAt(n);
    OwnedResult result(helper.MakeScanResult(item.Get(), true));
    // Disarmed before the result is looked at, so that a failure not yet used up cannot strike the
    // checks or a later round's preparations.
    FailAt(0);
    // Null is a legitimate answer when memory runs out. Remembering it proves that the armed
    // failures really reached the build.
    if (result == nullptr) {
      saw_null = true;
      continue;
    }
    // Whatever was lost, what the result holds is whole: at most the two members.
    ASSERT_LE(result->GetSubResultCount(), 2u);
    for (unsigned i = 0; i < result->GetSubResultCount(); ++i) {
      IJzSubResult* sub = nullptr;
      ASSERT_EQ(result->GetSubResult(static_cast<int>(i), &sub), 0);
      // A classification that lost its bundle to the failure falls back to "unknown".
      const std::string main_name = sub->GetMainName();
      EXPECT_TRUE(main_name == "Malware" || main_name == "unknown") << main_name;
      // In round 80 the failure lies beyond the build's last allocation, so nothing may be
      // missing: the fallback class is no longer accepted, and both members and the archive's own
      // name must be there.
      if (n == kRounds) {
        EXPECT_EQ(main_name, "Malware");
      }
    }
    if (n == kRounds) {
      EXPECT_EQ(result->GetSubResultCount(), 2u);
      EXPECT_STREQ(result->GetVirusName(), "Virus.B");
    }
  }
  EXPECT_TRUE(saw_null) << "the result block itself was refused in some round";
}

// The caller gives up the sub-result whatever happens: it is attached when there is a result and
// released when there is none, so callers must not free it or use it afterwards.
TEST_F(ScanResultTest, AddSubResultTakesTheSubResultOverInEveryCase) {
  OwnedResult result(Helper().MakeErrorResult("/x", 1));
  ASSERT_NE(result, nullptr);
  // AddSubResult works on the implementation class, not on the interface that the helper returns.
  // The cast borrows the object, which the owning pointer still destroys.
  auto* impl = static_cast<JzResultImpl*>(result.get());
  CHandleResultHelper::AddSubResult(impl, CreateJzSubResult("m1", "v", "unknown"));
  // A null sub-result, such as one whose creation failed, is ignored and adds no empty entry, so
  // the count below stays at 1.
  CHandleResultHelper::AddSubResult(impl, nullptr);
  EXPECT_EQ(result->GetSubResultCount(), 1u);
  // Without a result the sub-result is released, not leaked (the fixture counts blocks).
  CHandleResultHelper::AddSubResult(nullptr, CreateJzSubResult("m2", "v", "unknown"));
}

}  // namespace
