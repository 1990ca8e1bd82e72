// The local engine of "module.jzscanengbase": the EICAR string and the signatures of its
// file in every content kind, patterns across block borders, whole-content digests, the
// control state, content it cannot read, and its definitions file at Init and Reload.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_support.h"
#include "jz_item_keys.h"

namespace engine_test {
namespace {

// Scans small contents with the local engine and checks which name, engine id and return code come
// back. SetUp writes a definitions file with one byte pattern and one whole-content digest and
// initialises an engine from it. Detection tests run over all three content kinds, while the
// others run once and look at control states, borrowed instances, refused input, Init and Reload.
// ScanWith covers the usual scan; tests about the instance itself hold a Borrowed object and call
// Scan on it. Clean content shows as no report and a null scan result.
constexpr char kSignatures[] =
    "# test signatures\n"
    "\n"
    "hex 4a5a53444b2d554e49542d5041545445524e Unit.Pattern\n"
    "  md5 5911AA6099C9B93E3D93D845EB290933   Unit Digest  \n";
constexpr char kPattern[] = "JZSDK-UNIT-PATTERN";       // the hex line above
constexpr char kDigestSample[] = "jzsdk md5 sample\n";  // the md5 line above
// 1048576 bytes, the block size whose border the split-pattern test aims at.
constexpr size_t kBlock = size_t{1} << 20;

class LocalEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = NewInitialisedEngine(CLSID_JzLocalEngine, "signatures=\"" + SignaturePath() + "\"");
    ASSERT_NE(engine_, nullptr);
  }
  // Writes the file again at each call and returns its path, so a caller gets the original
  // definitions.
  std::string SignaturePath() { return WriteFile("sigs.txt", kSignatures); }

  IJzScanner* engine_ = nullptr;
};

// What a content holds and the virus name it is reported with ("" for clean).
struct DetectionCase {
  const char* label;
  std::string content;
  std::wstring virus_name;
};

// The names also test the parser: "Unit Digest" must be found although its line is indented, has
// upper-case hex digits and ends in blanks. A digest covers the whole content, so one added space
// makes the sample clean. The EICAR string has 68 characters, and its first 60 must not match.
std::vector<DetectionCase> DetectionCases() {
  return {
      {"EicarInTheMiddle", "head " + Eicar() + " tail", L"EICAR-Test-File"},
      {"EicarAlone", Eicar(), L"EICAR-Test-File"},
      {"BytePattern", std::string("a\0b", 3) + kPattern + "\xff", L"Unit.Pattern"},
      {"WholeContentDigest", kDigestSample, L"Unit Digest"},
      {"DigestOfOtherContent", std::string(kDigestSample) + " ", L""},
      {"CutEicar", Eicar().substr(0, 60), L""},
      {"Empty", "", L""},
  };
}

// The content kind is added in a derived class, so the TEST_F tests on the base run once and need
// no parameter.
class LocalDetectionTest : public LocalEngineTest,
                           public ::testing::WithParamInterface<ContentKind> {};

TEST_P(LocalDetectionTest, ReportsWhatTheContentHolds) {
  for (const DetectionCase& entry : DetectionCases()) {
    SCOPED_TRACE(entry.label);
    // An empty buffer is never built by the library; a file or stream may be empty.
    if (entry.content.empty() && GetParam() == ContentKind::kBuffer) continue;
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem(GetParam(), entry.content);
    ASSERT_TRUE(item);
    EXPECT_EQ(ScanWith(engine_, {item.Get()}), NRX_S_OK);
    CFakeScanItem* fake = Fake(item.Get());
    if (entry.virus_name.empty()) {
      EXPECT_TRUE(fake->reports().empty());
      EXPECT_EQ(fake->scan_result(), nullptr);
      // A clean case ends here, as the checks below need a report to look at.
      continue;
    }
    ASSERT_EQ(fake->reports().size(), 1u);
    EXPECT_EQ(fake->reports()[0].engine_id, 2);
    ExpectDetection(fake->reports()[0].bag.Get(), entry.virus_name, 2, 0);
    EXPECT_EQ(Number(fake->reports()[0].bag.Get(), item_keys::kIsSubstreamVirus), -99);
    ExpectDetection(fake->scan_result(), entry.virus_name, 2, 0);
  }
}

TEST_P(LocalDetectionTest, FindsPatternsAcrossTheBorderOfTwoBlocks) {
  // The pattern has 18 bytes, so these values split it 1 + 17, 9 + 9 and 17 + 1. A search that
  // treated the blocks separately would miss it each time.
  for (const size_t before_border : {size_t{1}, size_t{9}, size_t{17}}) {
    SCOPED_TRACE(before_border);
    std::string content(kBlock - before_border, 'x');
    content += kPattern;
    content += std::string(100, 'y');
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem(GetParam(), content);
    EXPECT_EQ(ScanWith(engine_, {item.Get()}), NRX_S_OK);
    ExpectDetection(Fake(item.Get())->scan_result(), L"Unit.Pattern", 2, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryContentKind, LocalDetectionTest,
                         ::testing::Values(ContentKind::kPath, ContentKind::kBuffer,
                                           ContentKind::kStream),
                         [](const auto& info) { return KindName(info.param); });

TEST_F(LocalEngineTest, ReportsUnderTheIdItWasGiven) {
  // The id is changed after Init and must show both in the report and in the item's result.
  ASSERT_EQ(engine_->SetScannerId(7), NRX_S_OK);
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem(ContentKind::kBuffer, Eicar());
  EXPECT_EQ(ScanWith(engine_, {item.Get()}), NRX_S_OK);
  ASSERT_EQ(Fake(item.Get())->reports().size(), 1u);
  EXPECT_EQ(Fake(item.Get())->reports()[0].engine_id, 7);
  ExpectDetection(Fake(item.Get())->scan_result(), L"EICAR-Test-File", 7, 0);
}

TEST_F(LocalEngineTest, AStopEndsTheScanWithoutAReport) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem(ContentKind::kPath, Eicar());
  EXPECT_EQ(ScanWith(engine_, {item.Get()}, {false, ControlState(2)}), JZ_SCAN_E_STOPPED);
  EXPECT_TRUE(Fake(item.Get())->reports().empty());
  EXPECT_EQ(Fake(item.Get())->scan_result(), nullptr);
}

// Of the states tried in these tests, 2 alone stops a scan. With 0, 1 and 3 the scan must finish
// and report.
TEST_F(LocalEngineTest, RunningControlStatesLetTheScanFinish) {
  for (const int32_t state : {0, 1, 3}) {
    SCOPED_TRACE(state);
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem(ContentKind::kBuffer, Eicar());
    EXPECT_EQ(ScanWith(engine_, {item.Get()}, {false, ControlState(state)}), NRX_S_OK);
    EXPECT_EQ(Fake(item.Get())->reports().size(), 1u);
  }
}

TEST_F(LocalEngineTest, AReturnedInstanceForgetsTheControlStateOfItsLastBorrower) {
  // With a single instance, the second borrower must get the same one as the first.
  ASSERT_EQ(engine_->SetInstanceCount(1), NRX_S_OK);
  const auto stopped = ControlState(2);
  {
    Borrowed first(engine_);
    ASSERT_EQ(first.answer(), JZ_ACQUIRE_LENT);
    // The property takes the address of the control state, cast to the text type of the parameter.
    // The state is declared outside the braces, so it outlives the first loan. The closing brace
    // gives the instance back.
    first->SetProperty(JZ_PROP_CONTROL_STATE, reinterpret_cast<const wchar_t*>(&stopped));
  }
  // The one instance again, now without properties: a process scan sets none.
  Borrowed second(engine_);
  ASSERT_EQ(second.answer(), JZ_ACQUIRE_LENT);
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem(ContentKind::kBuffer, Eicar());
  IJZScanItem* items[] = {item.Get()};
  // If the stop were still set, this scan would answer JZ_SCAN_E_STOPPED and leave no report.
  EXPECT_EQ(second->Scan(items, 1), NRX_S_OK);
  EXPECT_EQ(Fake(item.Get())->reports().size(), 1u);
}

// A missing file and a directory must both give an error, so that unreadable content cannot be
// taken for clean.
TEST_F(LocalEngineTest, ContentItCannotReadFailsTheScanWithoutAReport) {
  const std::string directory = ScratchPath("");
  for (const std::string& path : {ScratchPath("missing"), directory}) {
    SCOPED_TRACE(path);
    _nrx_smart_ptr_t<IJZScanItem> item = NewPathItem(path);
    EXPECT_EQ(ScanWith(engine_, {item.Get()}), NRX_E_FAIL);
    EXPECT_TRUE(Fake(item.Get())->reports().empty());
  }
}

TEST_F(LocalEngineTest, ScanRefusesAMissingItemList) {
  Borrowed instance(engine_);
  ASSERT_EQ(instance.answer(), JZ_ACQUIRE_LENT);
  // A null list is refused even with a count of 1, and a valid list is refused with a count of 0.
  EXPECT_EQ(instance->Scan(nullptr, 1), NRX_E_INVALIDARG);
  IJZScanItem* none[] = {nullptr};
  EXPECT_EQ(instance->Scan(none, 0), NRX_E_INVALIDARG);
  EXPECT_EQ(instance->Scan(none, 1), NRX_S_OK);  // null entries are passed over
}

TEST_F(LocalEngineTest, WithoutPrivateSettingsOnlyEicarIsKnown) {
  IJzScanner* bare = NewEngine(CLSID_JzLocalEngine);
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(bare->Init(nullptr), NRX_S_OK);
  _nrx_smart_ptr_t<IJZScanItem> eicar = NewItem(ContentKind::kBuffer, Eicar());
  _nrx_smart_ptr_t<IJZScanItem> pattern = NewItem(ContentKind::kBuffer, kPattern);
  // Both items go through one scan call. The EICAR string needs no definitions file, while the
  // other pattern is unknown without one.
  EXPECT_EQ(ScanWith(bare, {eicar.Get(), pattern.Get()}), NRX_S_OK);
  EXPECT_EQ(Fake(eicar.Get())->reports().size(), 1u);
  EXPECT_TRUE(Fake(pattern.Get())->reports().empty());
}

// Trouble with the definitions file answers NRX_E_FAIL, and a bad attribute value
// NRX_E_INVALIDARG. Among the file cases, "4a5" has an odd number of hex digits, "0123" has 4
// digits where an MD5 needs 32, and the last line lacks a name.
TEST_F(LocalEngineTest, UnusablePrivateSettingsRefuseTheEngine) {
  struct Case {
    const char* label;
    std::string attributes;
    HRESULT answer;
  };
  const Case cases[] = {
      {"MissingFile", "signatures=\"" + ScratchPath("none.txt") + "\"", NRX_E_FAIL},
      {"UnknownKind", "signatures=\"" + WriteFile("a.txt", "sha1 00 X\n") + "\"", NRX_E_FAIL},
      {"OddHex", "signatures=\"" + WriteFile("b.txt", "hex 4a5 X\n") + "\"", NRX_E_FAIL},
      {"ShortDigest", "signatures=\"" + WriteFile("c.txt", "md5 0123 X\n") + "\"", NRX_E_FAIL},
      {"NoName", "signatures=\"" + WriteFile("d.txt", "hex 4a5a\n") + "\"", NRX_E_FAIL},
      {"WordDelay", "scan_delay_ms=\"soon\"", NRX_E_INVALIDARG},
      {"LongDelay", "scan_delay_ms=\"600001\"", NRX_E_INVALIDARG},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.label);
    // A new engine for each case keeps an earlier failed Init from affecting the next.
    IJzScanner* engine = NewEngine(CLSID_JzLocalEngine);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(InitWith(engine, entry.attributes), entry.answer);
  }
}

TEST_F(LocalEngineTest, RelativeFileNamesAreTakenFromTheConfigurationDirectory) {
  // The SDK root's sample signature file.
  IJzScanner* engine = NewInitialisedEngine(CLSID_JzLocalEngine, "signatures=\"signatures.txt\"");
  // This pattern is not among the definitions above, so finding it shows that another file was
  // read.
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem(ContentKind::kBuffer, "..JZSDK-TEST-SIGNATURE..");
  EXPECT_EQ(ScanWith(engine, {item.Get()}), NRX_S_OK);
  ExpectDetection(Fake(item.Get())->scan_result(), L"Test.Pattern.JzsdkSample", 2, 0);
}

TEST_F(LocalEngineTest, ReloadReadsTheSignatureFileAgainAndKeepsTheOldOnFailure) {
  const std::string path = ScratchPath("sigs.txt");
  WriteFile("sigs.txt", "# nothing yet\n");
  // A second Init on the fixture's engine replaces the definitions loaded in SetUp. The file now
  // holds a comment alone, so the pattern is unknown at first.
  ASSERT_EQ(InitWith(engine_, "signatures=\"" + path + "\""), NRX_S_OK);
  // One instance stays lent through the whole test, and the second serves the scans in
  // pattern_found.
  ASSERT_EQ(engine_->SetInstanceCount(2), NRX_S_OK);
  Borrowed lent(engine_);  // reloading while an instance is lent
  ASSERT_EQ(lent.answer(), JZ_ACQUIRE_LENT);
  // Each call scans a new item on a newly borrowed instance, so reports from an earlier call
  // cannot count.
  auto pattern_found = [this] {
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem(ContentKind::kBuffer, kPattern);
    Borrowed instance(engine_);
    ScanOn(instance.get(), {item.Get()});
    return !Fake(item.Get())->reports().empty();
  };
  EXPECT_FALSE(pattern_found());

  WriteFile("sigs.txt", kSignatures);
  EXPECT_EQ(engine_->Reload(), NRX_S_OK);
  EXPECT_TRUE(pattern_found());

  WriteFile("sigs.txt", "broken\n");
  EXPECT_EQ(engine_->Reload(), NRX_E_FAIL);
  // The failed reload must leave the definitions of the last good one in use, so the pattern is
  // still found.
  EXPECT_TRUE(pattern_found());
}

// Before Init no settings have been given, so Reload has to fail.
TEST_F(LocalEngineTest, ReloadBeforeInitFails) {
  IJzScanner* engine = NewEngine(CLSID_JzLocalEngine);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->Reload(), NRX_E_FAIL);
}

}  // namespace
}  // namespace engine_test
