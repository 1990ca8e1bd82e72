// The cloud engine of "module.jzscanengbase": a whole batch answered in one scan call from
// its verdict file by each item's "file_md5", with the threat flag of each verdict.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_support.h"

namespace engine_test {
namespace {

// Runs the cloud engine on fake scan items and checks what it reports on each, with this text as
// its verdict file. A line holds a digest, a threat flag of 0 or 1 and a name that may contain
// spaces. The fixture writes the file and names it in the engine's settings together with a
// journal, and the tests then scan items or try malformed files on new engines.
constexpr char kVerdicts[] =
    "# md5 threat name\n"
    "44d88612fea8a8f36de82e1278abb02f 1 Cloud.Eicar\n"
    "0123456789ABCDEF0123456789abcdef 0 Cloud Mixed Case\n";

class CloudEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = NewInitialisedEngine(CLSID_JzCloudEngine,
                                   "verdicts=\"" + WriteFile("verdicts.txt", kVerdicts) +
                                       "\" journal=\"" + ScratchPath("journal.txt") + "\"");
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests can use
    // the engine without checking it again.
    ASSERT_NE(engine_, nullptr);
  }
  IJzScanner* engine_ = nullptr;
};

// Digests match regardless of letter case: the first item has capitals where the file has small
// letters, and the last one mixes them differently.
TEST_F(CloudEngineTest, AnswersABatchInOneCallByEachItemsDigest) {
  // The content does not matter to the cloud engine, only the digest in the basic information.
  _nrx_smart_ptr_t<IJZScanItem> threat =
      NewItem(ContentKind::kBuffer, "x", L"44D88612FEA8A8F36DE82E1278ABB02F");
  _nrx_smart_ptr_t<IJZScanItem> unknown =
      NewItem(ContentKind::kBuffer, Eicar(), L"ffffffffffffffffffffffffffffffff");
  _nrx_smart_ptr_t<IJZScanItem> no_digest = NewItem(ContentKind::kBuffer, Eicar());
  _nrx_smart_ptr_t<IJZScanItem> mixed =
      NewItem(ContentKind::kPath, "y", L"0123456789abcdef0123456789ABCDEF");
  EXPECT_EQ(ScanWith(engine_, {threat.Get(), unknown.Get(), no_digest.Get(), mixed.Get()}),
            NRX_S_OK);

  // The size is asserted first because the next lines index the report.
  ASSERT_EQ(Fake(threat.Get())->reports().size(), 1u);
  EXPECT_EQ(Fake(threat.Get())->reports()[0].engine_id, 1);
  ExpectDetection(Fake(threat.Get())->reports()[0].bag.Get(), L"Cloud.Eicar", 1, 1);
  ExpectDetection(Fake(threat.Get())->scan_result(), L"Cloud.Eicar", 1, 1);
  ASSERT_EQ(Fake(mixed.Get())->reports().size(), 1u);
  // A digest listed with flag 0 is still reported under its name; only the last expected value
  // changes from 1 to 0.
  ExpectDetection(Fake(mixed.Get())->scan_result(), L"Cloud Mixed Case", 1, 0);
  for (IJZScanItem* clean : {unknown.Get(), no_digest.Get()}) {
    EXPECT_TRUE(Fake(clean)->reports().empty());
    EXPECT_EQ(Fake(clean)->scan_result(), nullptr);
  }
  // One journal line covers the whole batch, and its 4 includes the item without a digest.
  EXPECT_EQ(Lines(ReadFile("journal.txt")).back(), "cloud scan 4");
}

TEST_F(CloudEngineTest, AnItemWithoutBasicInformationStaysClean) {
  _nrx_smart_ptr_t<IJzFileContent> content;
  ASSERT_EQ(MakeObject<FakeContent>(content, JZ_CONTENT_BUFFER, std::wstring(), std::string("z"),
                                    nullptr),
            NRX_S_OK);
  _nrx_smart_ptr_t<IJZScanItem> item;
  // The item gets an empty bundle pointer, so there is no place to read a digest from; the scan
  // must still succeed.
  ASSERT_EQ(MakeObject<CFakeScanItem>(item, content, _nrx_smart_ptr_t<IASBundle>()), NRX_S_OK);
  Fake(item.Get())->Record();
  EXPECT_EQ(ScanWith(engine_, {item.Get()}), NRX_S_OK);
  EXPECT_TRUE(Fake(item.Get())->reports().empty());
}

TEST_F(CloudEngineTest, BadVerdictFilesRefuseTheEngine) {
  // One fault per row: a flag other than 0 or 1, a digest of 31 digits instead of 32, and a
  // missing name.
  const char* const bad_files[] = {
      "44d88612fea8a8f36de82e1278abb02f 2 Threat.Two\n",
      "44d88612fea8a8f36de82e1278abb02 1 Short.Digest\n",
      "44d88612fea8a8f36de82e1278abb02f 1\n",
  };
  for (const char* text : bad_files) {
    SCOPED_TRACE(text);
    // Each file gets a new engine, so one refused initialisation cannot influence the next.
    IJzScanner* engine = NewEngine(CLSID_JzCloudEngine);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(InitWith(engine, "verdicts=\"" + WriteFile("bad.txt", text) + "\""), NRX_E_FAIL);
  }
}

}  // namespace
}  // namespace engine_test
