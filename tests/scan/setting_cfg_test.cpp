// The engine profile: which files it takes, the message each defect is logged with, the
// sections it hands out until it is reset, and files that are no regular file or too large.
#include "scan/profile/setting_cfg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/bags/xml_accessors.h"
#include "base/object/single_instance.h"
#include "log_capture.h"
#include "special_files.h"
#include "temp_sdk_root.h"

namespace {

using testing_support::LogCapture;

// Profiles are put together from section constants, written to a temporary folder and loaded. The
// tests then look at three things: the return value, the section nodes, and the text logged after
// a mark. Load either keeps the document and hands out its sections, or answers -1 and leaves
// none, even if an earlier load had succeeded. The log capture is registered here so that it is in
// place before the first test.
const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

const char kHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
const char kSetting[] = "  <setting/>\n";
// Two scanners with different attributes, so a test can tell them apart: the first has a name, the
// second a path and a private child.
const char kScanners[] =
    "  <scanners>\n"
    "    <scanner id=\"1\" clsid=\"{00000000-0000-0000-0000-000000000001}\" name=\"cloud\"/>\n"
    "    <scanner id=\"2\" clsid=\"{00000000-0000-0000-0000-000000000002}\" path=\"l.so\">\n"
    "      <private level=\"3\"/>\n"
    "    </scanner>\n"
    "  </scanners>\n";
const char kDispatchRules[] =
    "  <dispatchrules>\n    <scan>\n"
    "      <dispatchrule type=\"1\" subscribe_scanners=\"1,2\"/>\n"
    "    </scan>\n  </dispatchrules>\n";
const char kFileType[] =
    "  <filetype>\n    <archive value=\"1,2\" extinclude=\"zip\"/>\n  </filetype>\n";

std::string Profile(const std::string& sections) {
  return std::string(kHead) + "<profile>\n" + sections + "</profile>\n";
}

// Built during static initialization from character arrays that are constant-initialized, so the
// order of initialization does not matter.
const std::string kComplete =
    Profile(std::string(kSetting) + kScanners + kDispatchRules + kFileType);

// The message piece each defect is logged with, after "配置文件[" and the path.
const char kLoadFailed[] = "]加载失败";
// Each piece starts with the bracket that closes the path, so a match also proves that the path
// stands directly before the message.
const char kNoSetting[] = "] setting 节点没有找到，请检查配置文件版本和当前引擎版本是否匹配";
const char kNoScanners[] = "] scanners 节点没有找到，请检查配置文件版本和当前引擎版本是否匹配";
const char kNoDispatchRules[] =
    "] dispatchrules 节点没有找到，请检查配置文件版本和当前引擎版本是否匹配";
const char kNoFileType[] = "] filetype 节点没有找到，请检查配置文件版本和当前引擎版本是否匹配";
const char kDispatchRulesBad[] = "] dispatchrules解析失败";

class SettingCfgTest : public ::testing::Test {
 protected:
  // Writes `content` as `name` and answers its path.
  std::string Write(const std::string& name, const std::string& content) {
    files_.Write(name, content);
    return files_.path() + name;
  }
  static std::wstring Wide(const std::string& text) {
    // Widens byte by byte, which is right for ASCII paths only; a multibyte UTF-8 character would
    // turn into several wide ones.
    return std::wstring(text.begin(), text.end());
  }

  testing_support::TempSdkRoot files_;
};

struct Defect {
  const char* what;
  std::string content;  // empty: no file at all
  const char* message;
};

TEST_F(SettingCfgTest, EachDefectFailsTheLoadWithItsMessageAndLeavesNothing) {
  // Each entry breaks one thing, except the one holding only scanners: it lacks three sections,
  // and setting is the one named. The nested entry shows that scanners must stand directly under
  // the root, and the <Profile> entry that the root's name is case-sensitive.
  const Defect defects[] = {
      {"missing file", "", kLoadFailed},
      {"not XML", "<profile><setting></profile>", kLoadFailed},
      {"another root", std::string(kHead) + "<settings><setting/></settings>\n", kLoadFailed},
      {"root after a comment is not profile",
       std::string(kHead) + "<!-- c -->\n<Profile>" + kSetting + "</Profile>\n", kLoadFailed},
      {"no setting", Profile(std::string(kScanners) + kDispatchRules + kFileType), kNoSetting},
      {"no scanners", Profile(std::string(kSetting) + kDispatchRules + kFileType), kNoScanners},
      {"no dispatchrules", Profile(std::string(kSetting) + kScanners + kFileType),
       kNoDispatchRules},
      {"no filetype", Profile(std::string(kSetting) + kScanners + kDispatchRules), kNoFileType},
      {"the first missing section is named", Profile(kScanners), kNoSetting},
      {"scanner nested in setting", Profile("<setting>" + std::string(kScanners) + "</setting>"),
       kNoScanners},
      {"dispatchrules without scan",
       Profile(std::string(kSetting) + kScanners + "<dispatchrules><other/></dispatchrules>" +
               kFileType),
       kDispatchRulesBad},
  };
  int index = 0;
  for (const Defect& defect : defects) {
    // The running index gives each defect its own file, so no case reads the content of another.
    const std::string name = "profile" + std::to_string(index++) + ".xml";
    const std::string path =
        defect.content.empty() ? files_.path() + "absent.xml" : Write(name, defect.content);
    CJzSettingCfg profile;
    // Loading a good profile first gives the failing load something to discard. On a fresh object
    // the null sections checked below would prove nothing.
    ASSERT_EQ(profile.Load(Wide(Write("good.xml", kComplete)).c_str()), 0);  // to be replaced
    const size_t mark = LogCapture::Text().size();
    EXPECT_EQ(profile.Load(Wide(path).c_str()), -1) << defect.what;
    const std::string logged = LogCapture::TextSince(mark);
    EXPECT_NE(logged.find("[35] 配置文件[" + path + defect.message + "\n"), std::string::npos)
        << defect.what << ": " << logged;
    // One line for each failed load, even when several sections are missing.
    EXPECT_EQ(LogCapture::Count(logged, "配置文件["), 1) << defect.what;
    EXPECT_EQ(profile.GetScannersNode(), nullptr) << defect.what;
    EXPECT_EQ(profile.GetFileTypeNode(), nullptr) << defect.what;
  }
}

TEST_F(SettingCfgTest, ACompleteProfileHandsOutItsSectionsQuietly) {
  // The sections may be empty, and a comment inside the root is skipped. The scan child of
  // dispatchrules stays, because its absence is a defect.
  const std::string minimal = Profile(
      "<!-- a comment inside -->\n<setting/>\n<scanners/>\n<dispatchrules><scan/></dispatchrules>\n"
      "<filetype/>\n");
  // Puts a comment and a processing instruction between the XML declaration and the root. The
  // subtraction leaves out the terminating null that sizeof counts, so the rest starts right
  // behind kHead.
  const std::string leading =
      std::string(kHead) + "<!-- leading -->\n<?note x?>\n" + kComplete.substr(sizeof(kHead) - 1);
  for (const std::string& content : {kComplete, minimal, leading}) {
    const std::string path = Write("profile.xml", content);
    const size_t mark = LogCapture::Text().size();
    CJzSettingCfg profile;
    EXPECT_EQ(profile.GetScannersNode(), nullptr);
    ASSERT_EQ(profile.Load(Wide(path).c_str()), 0) << content;
    // Success is silent: no line about the profile may appear after the mark.
    EXPECT_EQ(LogCapture::TextSince(mark).find("配置文件["), std::string::npos);
    _nrx_smart_ptr_t<INrxXmlNode> scanners = profile.GetScannersNode();
    _nrx_smart_ptr_t<INrxXmlNode> file_type = profile.GetFileTypeNode();
    ASSERT_TRUE(scanners);
    ASSERT_TRUE(file_type);
    EXPECT_STREQ(_nrx_smart_ptr_t<INrxXmlAttributes>(scanners)->GetName(), L"scanners");
    EXPECT_STREQ(_nrx_smart_ptr_t<INrxXmlAttributes>(file_type)->GetName(), L"filetype");
  }
}

TEST_F(SettingCfgTest, TheSectionsOutliveTheLoadAndGoWithReset) {
  // The singleton outlives this test, so the Reset below also keeps its document from reaching
  // later users in the same process.
  CJzSettingCfg* profile = Base::single_instance<CJzSettingCfg>::instance();
  ASSERT_NE(profile, nullptr);
  ASSERT_EQ(profile->Load(Wide(Write("profile.xml", kComplete)).c_str()), 0);
  _nrx_smart_ptr_t<INrxXmlNodeList> scanners =
      SelectXmlNodes(profile->GetScannersNode(), L"scanner");
  ASSERT_TRUE(scanners);
  EXPECT_EQ(GetXmlNodeCount(scanners), 2);
  // Item indexes start at zero, so 1 is the second scanner, the one with path l.so and the private
  // child.
  _nrx_smart_ptr_t<INrxXmlNode> local = GetXmlNodeItem(scanners, 1);
  ASSERT_TRUE(local);
  CXmlElementReader reader{_nrx_smart_ptr_t<INrxXmlElement>(local)};
  EXPECT_STREQ(reader.GetAttribute(L"path"), L"l.so");
  EXPECT_TRUE(SelectXmlNode(local, L"private"));
  _nrx_smart_ptr_t<INrxXmlNode> archive = SelectXmlNode(profile->GetFileTypeNode(), L"archive");
  ASSERT_TRUE(archive);
  EXPECT_STREQ(CXmlElementReader{_nrx_smart_ptr_t<INrxXmlElement>(archive)}.GetAttribute(L"value"),
               L"1,2");

  // Reset drops the profile's own hold on the document. The archive node taken above is still
  // referenced, and reading its attribute afterwards shows that it keeps what it needs.
  profile->Reset();
  EXPECT_EQ(profile->GetScannersNode(), nullptr);
  EXPECT_EQ(profile->GetFileTypeNode(), nullptr);
  // Nodes taken before the reset keep their document alive.
  CXmlElementReader after{_nrx_smart_ptr_t<INrxXmlElement>(archive)};
  EXPECT_STREQ(after.GetAttribute(L"extinclude"), L"zip");
}

TEST_F(SettingCfgTest, AFifoDeviceOrSocketFailsTheLoadAtOnce) {
  const testing_support::SpecialFiles special(files_.path());
  ASSERT_TRUE(special.complete());
  for (const testing_support::SpecialFile& file : special.all()) {
    const std::wstring path = Wide(file.path);
    // Shared ownership and the copied path keep the callable's data alive even if it runs on after
    // the time limit. The start value 0 would mean success, so -1 can come only from Load.
    auto answer = std::make_shared<int>(0);
    // Opening a FIFO for reading normally blocks until a writer appears, so the load runs under a
    // time limit and a hang becomes a failed assertion.
    ASSERT_TRUE(testing_support::ReturnsInTime([path, answer] {
      CJzSettingCfg profile;
      *answer = profile.Load(path.c_str());
    })) << file.kind;
    EXPECT_EQ(*answer, -1) << file.kind;
  }
}

TEST_F(SettingCfgTest, AProfileOfMoreThan16MiBIsRefusedWithALineNamingItAndTheLimit) {
  // 16 shifted left by 20 bits is 16777216, the number in the logged line.
  const uint64_t limit = uint64_t(16) << 20;
  const std::string at_limit = files_.path() + "at_limit.xml";
  const std::string over = files_.path() + "over.xml";
  ASSERT_TRUE(testing_support::WriteSparseFile(at_limit, limit, kComplete));
  // One byte over the limit with the same starting content, so the size alone decides between the
  // two loads.
  ASSERT_TRUE(testing_support::WriteSparseFile(over, limit + 1, kComplete));
  CJzSettingCfg profile;
  const size_t mark = LogCapture::Text().size();
  EXPECT_EQ(profile.Load(Wide(at_limit).c_str()), 0);
  EXPECT_EQ(profile.Load(Wide(over).c_str()), -1);
  // The load at the limit had filled the profile, so null here shows that refusing the larger file
  // also discards the earlier document.
  EXPECT_EQ(profile.GetScannersNode(), nullptr);
  const std::string logged = LogCapture::TextSince(mark);
  EXPECT_NE(logged.find("[35] file[" + over + "] is larger than 16777216 bytes, not read\n"),
            std::string::npos)
      << logged;
  // The limit itself is allowed, so the accepted file must not be named in the log.
  EXPECT_EQ(logged.find(at_limit), std::string::npos) << logged;
}

}  // namespace
