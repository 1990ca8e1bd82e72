// The local engine on ZIP archives in every content kind: infected members reported one by
// one with "JzSetPackageContinue" and only the archive without it, directories, stored and
// encrypted members, hostile member names, a stop, and content that only looks like a ZIP.
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "jz_item_keys.h"
#include "zip_writer.h"

namespace engine_test {
namespace {

// Builds small ZIP archives, scans them through the local engine, and compares the reports left on
// the scan item with those expected. SetUp gives each test an engine that knows one extra byte
// pattern beside the EICAR string. ArchiveItem turns a member list into an item of the content
// kind under test, and ScanWith runs the scan with the package-continue flag and an optional
// control state. The tests then read the item's reports, in the order they came, and its final
// scan result. Infected members come first and the archive's own report last.
constexpr char kSignatures[] = "hex 4a5a53444b2d554e49542d5041545445524e Unit.Pattern\n";
constexpr char kPattern[] = "JZSDK-UNIT-PATTERN";

class ArchiveTest : public EngineTest, public ::testing::WithParamInterface<ContentKind> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = NewInitialisedEngine(CLSID_JzLocalEngine,
                                   "signatures=\"" + WriteFile("sigs.txt", kSignatures) + "\"");
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests use
    // engine_ without checking it for null.
    ASSERT_NE(engine_, nullptr);
  }

  // An item over an archive of `members`, in the case's content kind.
  _nrx_smart_ptr_t<IJZScanItem> ArchiveItem(const std::vector<Member>& members) {
    const std::string path = ScratchPath("archive.zip");
    // ASSERT_TRUE needs a function that returns void, so a failed write is recorded here and the
    // helper goes on.
    EXPECT_TRUE(WriteZip(path, members));
    // The archive goes on as bytes for all three kinds, so a path item, a buffer and a stream hold
    // the same content.
    return NewItem(GetParam(), ReadFile("archive.zip"));
  }

  // The infected archive of most cases: a directory, two infected members between clean
  // ones, the EICAR member stored so its bytes stand in the archive as they are.
  static std::vector<Member> InfectedMembers() {
    return {{"readme.txt", "nothing here"},
            {"dir/", ""},
            {"dir/eicar.com", Eicar(), ZIP_CM_STORE},
            {"dir/sig.bin", std::string("..") + kPattern + ".."},
            {"last.txt", "nothing here either"}};
  }

  IJzScanner* engine_ = nullptr;
};

void ExpectMember(const CFakeScanItem::Report& report, const std::wstring& name,
                  const std::wstring& virus) {
  // The name is narrowed character by character, which serves the ASCII names used here. It puts
  // the member's name into any failure message below.
  SCOPED_TRACE(std::string(name.begin(), name.end()));
  EXPECT_EQ(report.engine_id, 2);
  ExpectDetection(report.bag.Get(), virus, 2, 0);
  // The value 1 marks a report about a member. The archive's own report reads -99 under the same
  // key in the tests below.
  EXPECT_EQ(Number(report.bag.Get(), item_keys::kIsSubstreamVirus), 1);
  EXPECT_EQ(Text(report.bag.Get(), item_keys::kFileName), name);
}

TEST_P(ArchiveTest, WithPackageContinueEveryInfectedMemberIsReportedBeforeTheArchive) {
  _nrx_smart_ptr_t<IJZScanItem> item = ArchiveItem(InfectedMembers());
  EXPECT_EQ(ScanWith(engine_, {item.Get()}, {true, nullptr}), NRX_S_OK);
  const std::vector<CFakeScanItem::Report>& reports = Fake(item.Get())->reports();
  // Two infected members and the archive itself give three reports. The assertion is fatal because
  // the lines below index up to reports[2].
  ASSERT_EQ(reports.size(), 3u);
  ExpectMember(reports[0], L"dir/eicar.com", L"EICAR-Test-File");
  ExpectMember(reports[1], L"dir/sig.bin", L"Unit.Pattern");
  // The archive's own report comes last, so it is the engine's latest result.
  ExpectDetection(reports[2].bag.Get(), L"EICAR-Test-File", 2, 0);
  EXPECT_EQ(Number(reports[2].bag.Get(), item_keys::kIsSubstreamVirus), -99);
  ExpectDetection(Fake(item.Get())->scan_result(), L"EICAR-Test-File", 2, 0);
}

TEST_P(ArchiveTest, WithoutPackageContinueOnlyTheArchiveIsReported) {
  _nrx_smart_ptr_t<IJZScanItem> item = ArchiveItem(InfectedMembers());
  EXPECT_EQ(ScanWith(engine_, {item.Get()}, {false, nullptr}), NRX_S_OK);
  const std::vector<CFakeScanItem::Report>& reports = Fake(item.Get())->reports();
  ASSERT_EQ(reports.size(), 1u);
  ExpectDetection(reports[0].bag.Get(), L"EICAR-Test-File", 2, 0);
  EXPECT_EQ(Number(reports[0].bag.Get(), item_keys::kIsSubstreamVirus), -99);
  ExpectDetection(Fake(item.Get())->scan_result(), L"EICAR-Test-File", 2, 0);
}

// The flag must make no difference when nothing is found: no report arrives and the scan result
// stays null. An empty directory and a 3000-byte member are passed through on the way.
TEST_P(ArchiveTest, AnArchiveOfCleanMembersGetsNoReport) {
  for (const bool package_continue : {false, true}) {
    _nrx_smart_ptr_t<IJZScanItem> item =
        ArchiveItem({{"a.txt", "clean"}, {"empty/", ""}, {"b.txt", std::string(3000, 'b')}});
    EXPECT_EQ(ScanWith(engine_, {item.Get()}, {package_continue, nullptr}), NRX_S_OK);
    EXPECT_TRUE(Fake(item.Get())->reports().empty());
    EXPECT_EQ(Fake(item.Get())->scan_result(), nullptr);
  }
}

// A parent path, a leading slash and a backslash must reach the report unchanged, with no cleaning
// or shortening. In the source "\\" is one backslash. The third report is the archive's own.
TEST_P(ArchiveTest, HostileMemberNamesAreReportedAsTheyAre) {
  _nrx_smart_ptr_t<IJZScanItem> item =
      ArchiveItem({{"../../etc/passwd", Eicar()}, {"/abs\\olute", kPattern}});
  EXPECT_EQ(ScanWith(engine_, {item.Get()}, {true, nullptr}), NRX_S_OK);
  const std::vector<CFakeScanItem::Report>& reports = Fake(item.Get())->reports();
  ASSERT_EQ(reports.size(), 3u);
  ExpectMember(reports[0], L"../../etc/passwd", L"EICAR-Test-File");
  ExpectMember(reports[1], L"/abs\\olute", L"Unit.Pattern");
}

TEST_P(ArchiveTest, AMemberThatCannotBeReadIsPassedOver) {
  // The second argument 1 asks libzip about encrypting, which writing the locked member needs.
  if (zip_encryption_method_supported(ZIP_EM_AES_256, 1) == 0) {
    GTEST_SKIP() << "this libzip cannot encrypt";
  }
  _nrx_smart_ptr_t<IJZScanItem> item =
      ArchiveItem({{"locked.com", Eicar(), ZIP_CM_DEFLATE, true}, {"open.bin", kPattern}});
  EXPECT_EQ(ScanWith(engine_, {item.Get()}, {true, nullptr}), NRX_S_OK);
  const std::vector<CFakeScanItem::Report>& reports = Fake(item.Get())->reports();
  // The locked member holds the EICAR string but gets no report, and the scan still succeeds. What
  // remains is one report for open.bin and one for the archive, which therefore carries
  // Unit.Pattern.
  ASSERT_EQ(reports.size(), 2u);
  ExpectMember(reports[0], L"open.bin", L"Unit.Pattern");
  ExpectDetection(Fake(item.Get())->scan_result(), L"Unit.Pattern", 2, 0);
}

TEST_P(ArchiveTest, AStopEndsTheArchiveScanWithoutAReport) {
  _nrx_smart_ptr_t<IJZScanItem> item = ArchiveItem(InfectedMembers());
  // Package continue is on here, so member reports would be possible. The stop must still win,
  // leaving neither a member report nor a result.
  EXPECT_EQ(ScanWith(engine_, {item.Get()}, {true, ControlState(2)}), JZ_SCAN_E_STOPPED);
  EXPECT_TRUE(Fake(item.Get())->reports().empty());
  EXPECT_EQ(Fake(item.Get())->scan_result(), nullptr);
}

// The first four bytes are the signature of a ZIP local file header, but no archive follows. The
// engine must then search the raw bytes and give one plain report, even with package continue on.
TEST_P(ArchiveTest, ContentThatOnlyStartsLikeAZipIsScannedWhole) {
  _nrx_smart_ptr_t<IJZScanItem> item =
      NewItem(GetParam(), std::string("PK\x03\x04 no archive ") + Eicar());
  EXPECT_EQ(ScanWith(engine_, {item.Get()}, {true, nullptr}), NRX_S_OK);
  ASSERT_EQ(Fake(item.Get())->reports().size(), 1u);
  ExpectDetection(Fake(item.Get())->scan_result(), L"EICAR-Test-File", 2, 0);
}

// The seven tests run once for each of the three kinds, 21 runs in all. KindName supplies the
// suffix of the test name, which must differ between kinds.
INSTANTIATE_TEST_SUITE_P(EveryContentKind, ArchiveTest,
                         ::testing::Values(ContentKind::kPath, ContentKind::kBuffer,
                                           ContentKind::kStream),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
}  // namespace engine_test
