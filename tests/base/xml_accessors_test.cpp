// The XML accessors and the root loader against the stand-in XML reader.
#include "base/bags/xml_accessors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base_library_suite.h"
#include "hullapi/Impl/codepage.h"
#include "scan/profile/load_xml_root.h"
#include "temp_sdk_root.h"

namespace {

class XmlAccessorsTest : public testing_support::BaseLibrarySuite {
 protected:
  // Copies the path byte by byte into wide characters, which is right for ASCII names only. A
  // caller that needs the pointer beyond one full expression has to keep the returned string.
  std::wstring Write(const std::string& name, const std::string& content) {
    files.Write(name, content);
    std::string path = files.path() + name;
    return std::wstring(path.begin(), path.end());
  }

  testing_support::TempSdkRoot files;
};

const char kProfile[] =
    "<?xml version=\"1.0\"?>\n<!-- leading comment -->\n"
    "<profile>\n  <scanners>\n    <scanner id=\"1\" name=\"cloud\"/>\n"
    "    <scanner id=\"2\" name=\"local\"/>\n  </scanners>\n  <setting mode=\"x\"/>\n</profile>\n";

TEST_F(XmlAccessorsTest, LoadsTheRootPastLeadingNodesAndWalksItsChildren) {
  // The prolog and the comment stand before the root element in kProfile, so the loader has to
  // step over them to reach "profile".
  _nrx_smart_ptr_t<INrxXmlNode> root =
      LoadXmlRoot(Write("profile.xml", kProfile).c_str(), L"profile");
  ASSERT_NE(root, nullptr);
  _nrx_smart_ptr_t<INrxXmlNode> scanners = SelectXmlNode(root, L"scanners");
  ASSERT_NE(scanners, nullptr);
  _nrx_smart_ptr_t<INrxXmlNodeList> list = SelectXmlNodes(scanners, L"scanner");
  ASSERT_NE(list, nullptr);
  // The line breaks between the elements are not counted, because the selection is by element
  // name.
  ASSERT_EQ(GetXmlNodeCount(list), 2);
  // Indexes start at 0: 1 is the "local" scanner, and 2, asked for further down, is the first one
  // past the end and gives null.
  _nrx_smart_ptr_t<INrxXmlNode> second = GetXmlNodeItem(list, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetXmlNodeType(second), NRX_XML_NODE_ELEMENT);
  // The temporary pointer is gone after this statement, so the reads below depend on what the
  // reader itself has kept.
  CXmlElementReader reader{_nrx_smart_ptr_t<INrxXmlElement>(second)};  // a temporary element
  ASSERT_TRUE(reader.IsValid());
  EXPECT_STREQ(reader.GetAttribute(L"name"), L"local");
  // A missing, an empty and a null name all give null, not an empty string.
  EXPECT_EQ(reader.GetAttribute(L"missing"), nullptr);
  EXPECT_EQ(reader.GetAttribute(L""), nullptr);
  EXPECT_EQ(reader.GetAttribute(nullptr), nullptr);
  EXPECT_EQ(GetXmlNodeItem(list, 2), nullptr);
  EXPECT_EQ(SelectXmlNode(root, L"absent"), nullptr);
}

TEST_F(XmlAccessorsTest, RootLoaderRefusesWhatItCannotUse) {
  // The table below stores raw pointers into this string, so it has to outlive the loop.
  std::wstring profile = Write("profile.xml", kProfile);
  struct Case {
    const wchar_t* path;
    const wchar_t* root;
  } cases[] = {
      {nullptr, L"profile"},
      {L"", L"profile"},
      {profile.c_str(), nullptr},
      {profile.c_str(), L""},
      {profile.c_str(), L"Profile"},  // names are case-sensitive
      {L"/nonexistent/profile.xml", L"profile"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadXmlRoot(c.path, c.root), nullptr);
  // The file exists but is not well formed: "open" is never closed.
  EXPECT_EQ(LoadXmlRoot(Write("broken.xml", "<profile><open></profile>").c_str(), L"profile"),
            nullptr);
  EXPECT_EQ(LoadXmlDocumentRoot(Write("other.xml", "<other/>").c_str(), L"profile"), nullptr);
  // The same file loads under its right name, so the nulls above come from the arguments and not
  // from an unreadable file.
  EXPECT_NE(LoadXmlDocumentRoot(profile.c_str(), L"profile"), nullptr);
}

// An installation under a directory whose name is not UTF-8 loads like any other: the
// loader's own checks take the name by its bytes.
TEST_F(XmlAccessorsTest, RootLoaderReadsAFileUnderADirectoryNameThatIsNotUtf8) {
  // The byte E9 would begin a three-byte UTF-8 sequence, but a slash follows it, so the name is
  // not valid UTF-8.
  const std::string dir = files.path() + "caf\xE9/";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  files.Write("caf\xE9/profile.xml", kProfile);
  // The path goes through Utf8PathToWide and not through Write, whose plain copy would turn E9
  // into a negative value where char is signed.
  const std::wstring path = Utf8PathToWide((dir + "profile.xml").c_str());
  EXPECT_NE(LoadXmlRoot(path.c_str(), L"profile"), nullptr);
}

// Needs no fixture, since no document is loaded: an empty pointer has to leave the reader usable,
// answering null.
TEST(XmlElementReaderTest, ANullElementReadsNothing) {
  CXmlElementReader reader{_nrx_smart_ptr_t<INrxXmlElement>()};
  EXPECT_FALSE(reader.IsValid());
  EXPECT_EQ(reader.GetAttribute(L"name"), nullptr);
}

}  // namespace
