// The sample engine profile of the SDK root: its sections, its engines by class id with
// their private settings, and the sample signature and verdict files they name.
#include <gtest/gtest.h>

#include <string>

#include "base/bags/common_helpers.h"
#include "base/bags/xml_accessors.h"
#include "engine_test_support.h"
#include "scan/profile/load_xml_root.h"

namespace engine_test {
namespace {

class SampleProfileTest : public EngineTest {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests use root_ without checking
  // it again.
  void SetUp() override {
    EngineTest::SetUp();
    const std::string path = testing_support::kSdkRoot + "conf/JzEngConf.xml";
    // The path is widened character by character, which gives the right text only while it is
    // ASCII.
    root_ = LoadXmlRoot(std::wstring(path.begin(), path.end()).c_str(), L"profile");
    ASSERT_TRUE(root_) << path;
  }
  void TearDown() override {
    // The profile node is let go before the base fixture takes down its own state.
    root_ = nullptr;
    EngineTest::TearDown();
  }

  // The engine of the profile's "scanner" element with `id`, initialised with its private
  // element; null when there is none.
  IJzScanner* ProfileEngine(const wchar_t* id, const IID& expected_clsid) {
    _nrx_smart_ptr_t<INrxXmlNodeList> scanners =
        SelectXmlNodes(SelectXmlNode(root_, L"scanners"), L"scanner");
    for (int index = 0; index < GetXmlNodeCount(scanners); ++index) {
      _nrx_smart_ptr_t<INrxXmlNode> scanner = GetXmlNodeItem(scanners, index);
      _nrx_smart_ptr_t<INrxXmlAttributes> attributes(scanner);
      // The null checks come first because building a std::wstring from a null pointer is
      // undefined. An element without an id is passed over, not reported, and ids compare as exact
      // text, so "02" would not match L"2".
      if (!attributes || attributes->GetAttribute(L"id") == nullptr ||
          std::wstring(attributes->GetAttribute(L"id")) != id) {
        continue;
      }
      IID clsid{};
      // These checks are EXPECT_ and not ASSERT_, since gtest's fatal assertions need a function
      // that returns void.
      EXPECT_TRUE(WStringToGuid(attributes->GetAttribute(L"clsid"), &clsid));
      EXPECT_TRUE(clsid == expected_clsid);
      IJzScanner* engine = NewEngine(clsid);
      _nrx_smart_ptr_t<INrxXmlNode> private_node = SelectXmlNode(scanner, L"private");
      EXPECT_TRUE(private_node);
      // A null engine skips Init and goes back to the caller, whose ASSERT_NE ends the test. A
      // failed Init is recorded, but the engine is still returned.
      if (engine != nullptr) {
        EXPECT_EQ(engine->Init(private_node.Get()), NRX_S_OK);
      }
      // The first element with the id decides; later duplicates are not looked at.
      return engine;
    }
    ADD_FAILURE() << "no scanner with that id";
    return nullptr;
  }

  _nrx_smart_ptr_t<INrxXmlNode> root_;
};

TEST_F(SampleProfileTest, HoldsEverySectionOfTheProfile) {
  for (const wchar_t* section : {L"setting", L"scanners", L"dispatchrules", L"filetype"}) {
    EXPECT_TRUE(SelectXmlNode(root_, section));
  }
  EXPECT_TRUE(SelectXmlNodes(SelectXmlNode(SelectXmlNode(root_, L"dispatchrules"), L"scan"),
                             L"dispatchrule"));
  EXPECT_TRUE(SelectXmlNode(SelectXmlNode(root_, L"filetype"), L"archive"));
}

TEST_F(SampleProfileTest, TheLocalEngineKnowsTheSampleSignatures) {
  IJzScanner* engine = ProfileEngine(L"2", CLSID_JzLocalEngine);
  ASSERT_NE(engine, nullptr);
  // One scan takes an item of each of three content kinds, a path, a stream and a buffer, and each
  // must get its own detection.
  _nrx_smart_ptr_t<IJZScanItem> pattern = NewItem(ContentKind::kPath, "<JZSDK-TEST-SIGNATURE>");
  _nrx_smart_ptr_t<IJZScanItem> digest = NewItem(ContentKind::kStream, "jzsdk md5 sample\n");
  _nrx_smart_ptr_t<IJZScanItem> eicar = NewItem(ContentKind::kBuffer, Eicar());
  EXPECT_EQ(ScanWith(engine, {pattern.Get(), digest.Get(), eicar.Get()}), NRX_S_OK);
  ExpectDetection(Fake(pattern.Get())->scan_result(), L"Test.Pattern.JzsdkSample", 2, 0);
  ExpectDetection(Fake(digest.Get())->scan_result(), L"Test.Digest.JzsdkSample", 2, 0);
  ExpectDetection(Fake(eicar.Get())->scan_result(), L"EICAR-Test-File", 2, 0);
}

TEST_F(SampleProfileTest, TheCloudEngineKnowsTheSampleVerdicts) {
  IJzScanner* engine = ProfileEngine(L"1", CLSID_JzCloudEngine);
  ASSERT_NE(engine, nullptr);
  // Unlike the local engine's items, these carry a hex text as third argument. The two verdicts
  // differ in name and in the last expected number, 1 against 0.
  _nrx_smart_ptr_t<IJZScanItem> eicar =
      NewItem(ContentKind::kBuffer, Eicar(), L"44d88612fea8a8f36de82e1278abb02f");
  _nrx_smart_ptr_t<IJZScanItem> sample =
      NewItem(ContentKind::kBuffer, "jzsdk cloud sample\n", L"f0cfd8b9a829281a716e17d8afed8f45");
  EXPECT_EQ(ScanWith(engine, {eicar.Get(), sample.Get()}), NRX_S_OK);
  ExpectDetection(Fake(eicar.Get())->scan_result(), L"Cloud.EICAR-Test-File", 1, 1);
  ExpectDetection(Fake(sample.Get())->scan_result(), L"Cloud.Test.JzsdkSample", 1, 0);
}

}  // namespace
}  // namespace engine_test
