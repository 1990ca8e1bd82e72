// The XML reader of "module.base": loading, the top-level nodes, children by name, node
// types, element parts and attributes, failures, and a DOCTYPE that must not be processed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nrx_xml.h"
#include "scratch_dir.h"
#include "special_files.h"
#include "standin_library.h"

namespace standin_test {
namespace {

// Fixture that loads XML text through a real file and wraps what the reader hands out. LoadText
// fills the document, TopLevel and Root start from it, and Item, AttributesOf and Attribute go
// down from there. Interface pointers received here are passed to ObjectPtr, and a test that keeps
// a raw one has to release it itself. The helpers record failures without ending the test, so a
// test must check a pointer before it uses it.
class XmlDocumentTest : public ObjectTest<INrxXmlDocument, kModuleBase, IID_INrxXmlDocument> {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // directory to write to.
    ASSERT_FALSE(scratch_.path().empty());
  }

  // Writes `contents` to a file and loads it into the document; answers Load's result.
  HRESULT LoadText(const std::string& contents) {
    // Every call uses the same file name, so a second LoadText in one test loads from the path of
    // the first.
    const std::string path = scratch_.Write("doc.xml", contents);
    // Widening byte by byte is right only for ASCII. The temporary wide string lives until the end
    // of the full expression, so the pointer is valid for the whole Load call.
    return object_->Load(std::wstring(path.begin(), path.end()).c_str(), 0);  // ASCII path
  }

  // When GetChildren fails without setting the list, the failure is recorded and the result is
  // empty, so callers that go on must test for null.
  ObjectPtr<INrxXmlNodeList> TopLevel() {
    INrxXmlNodeList* list = nullptr;
    EXPECT_EQ(object_->GetChildren(&list), NRX_S_OK);
    return ObjectPtr<INrxXmlNodeList>(list);
  }

  // The root element (the first top-level element), or empty.
  ObjectPtr<INrxXmlNode> Root() {
    ObjectPtr<INrxXmlNodeList> list = TopLevel();
    // Nodes before the root are passed over by type: in "<!--c--><root/>" item 0 is a comment, so
    // item 1 is returned.
    for (uint32_t i = 0; list != nullptr && i < static_cast<uint32_t>(Count(list.get())); ++i) {
      ObjectPtr<INrxXmlNode> node = Item(list.get(), i);
      if (node != nullptr && node->GetType() == NRX_XML_NODE_ELEMENT) return node;
    }
    ADD_FAILURE() << "no root element";
    return nullptr;
  }

  static int Count(INrxXmlNodeList* list) {
    // The count starts at -1, which no list should answer, so a GetCount that succeeds without
    // writing cannot pass for an empty list.
    int count = -1;
    EXPECT_EQ(list->GetCount(&count), NRX_S_OK);
    return count;
  }

  // The result code of GetItem is not looked at; a failure reaches the caller as an empty pointer.
  static ObjectPtr<INrxXmlNode> Item(INrxXmlNodeList* list, uint32_t index) {
    INrxXmlNode* node = nullptr;
    list->GetItem(index, &node);
    return ObjectPtr<INrxXmlNode>(node);
  }

  // Only elements have this part. On a comment, for example, the query answers NRX_E_NOINTERFACE,
  // which is recorded as a failure, and the returned pointer is empty.
  static ObjectPtr<INrxXmlAttributes> AttributesOf(INrxXmlNode* node) {
    void* out = nullptr;
    EXPECT_EQ(node->QueryInterface(IID_INrxXmlAttributes, &out), NRX_S_OK);
    return ObjectPtr<INrxXmlAttributes>(static_cast<INrxXmlAttributes*>(out));
  }

  // The value of attribute `name` of `node`, "(null)" for none.
  static std::wstring Attribute(INrxXmlNode* node, const wchar_t* name) {
    ObjectPtr<INrxXmlAttributes> attributes = AttributesOf(node);
    if (attributes == nullptr) return L"(no attributes)";
    const wchar_t* value = attributes->GetAttribute(name);
    // The text is copied before `attributes` goes out of scope. An attribute that is present but
    // empty gives L"", which stays distinct from "(null)" for one that is absent.
    return value == nullptr ? L"(null)" : value;
  }

  // The "id" attributes of the nodes of a list, in order.
  static std::vector<std::wstring> Ids(INrxXmlNodeList* list) {
    std::vector<std::wstring> ids;
    for (int i = 0; i < Count(list); ++i) {
      ObjectPtr<INrxXmlNode> node = Item(list, static_cast<uint32_t>(i));
      // A placeholder keeps the later ids at their own positions, so a failed comparison shows
      // which node was missing.
      ids.push_back(node == nullptr ? L"(missing)" : Attribute(node.get(), L"id"));
    }
    return ids;
  }

  // GoogleTest makes a new fixture object for each test, so tests do not share a directory.
  ScratchDir scratch_;
};

TEST_F(XmlDocumentTest, top_level_nodes_come_in_document_order_with_their_types) {
  ASSERT_EQ(LoadText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!-- generated -->\n"
                     "<config version=\"2\"><setting/></config>\n"
                     "<?after root?>\n"),
            NRX_S_OK);
  ObjectPtr<INrxXmlNodeList> list = TopLevel();
  ASSERT_NE(list, nullptr);
  // The text has a line break after each top-level node, yet four types are expected: whitespace
  // at the top level must not appear as a node.
  std::vector<int> types;
  for (int i = 0; i < Count(list.get()); ++i) {
    ObjectPtr<INrxXmlNode> node = Item(list.get(), static_cast<uint32_t>(i));
    ASSERT_NE(node, nullptr);
    types.push_back(node->GetType());
  }
  // Declaration and processing instruction 7, comment 8, element 1.
  EXPECT_EQ(types, (std::vector<int>{7, 8, NRX_XML_NODE_ELEMENT, 7}));

  // The index counts the declaration (0) and the comment (1), so the element is at 2.
  ObjectPtr<INrxXmlNode> root = Item(list.get(), 2);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::wstring(AttributesOf(root.get())->GetName()), L"config");
  EXPECT_EQ(Attribute(root.get(), L"version"), L"2");
}

TEST_F(XmlDocumentTest, item_past_the_end_fails_with_a_null_node) {
  ASSERT_EQ(LoadText("<root/>"), NRX_S_OK);
  ObjectPtr<INrxXmlNodeList> list = TopLevel();
  ASSERT_EQ(Count(list.get()), 1);
  // The made-up address is never followed. It only shows that the failing call itself sets the
  // output to null, since the pointer was not null before.
  INrxXmlNode* node = reinterpret_cast<INrxXmlNode*>(0x1234);
  EXPECT_TRUE(NrxFailed(list->GetItem(1, &node)));
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(list->GetCount(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(object_->GetChildren(nullptr), NRX_E_INVALIDARG);
}

TEST_F(XmlDocumentTest, children_by_name_are_the_direct_child_elements_with_that_exact_tag) {
  // Besides three matching children there are near misses: another tag, a nested item, a tag
  // differing in case, and an instruction and a comment that contain the word "item".
  ASSERT_EQ(LoadText("<root>"
                     "<item id=\"1\"/><other id=\"x\"/>"
                     "<item id=\"2\"><item id=\"nested\"/></item>"
                     "<Item id=\"case\"/><?item instruction?><!--item-->"
                     "<item id=\"3\">text</item>"
                     "</root>"),
            NRX_S_OK);
  ObjectPtr<INrxXmlNode> root = Root();
  ASSERT_NE(root, nullptr);

  INrxXmlNodeList* raw_list = nullptr;
  ASSERT_EQ(root->GetChildrenByName(L"item", &raw_list), NRX_S_OK);
  ObjectPtr<INrxXmlNodeList> items(raw_list);
  // "nested" is absent because it is a grandchild, and "case" because its tag is "Item". The order
  // is that of the document.
  EXPECT_EQ(Ids(items.get()), (std::vector<std::wstring>{L"1", L"2", L"3"}));

  INrxXmlNode* raw_node = nullptr;
  ASSERT_EQ(root->GetChildByName(L"item", &raw_node), NRX_S_OK);
  ObjectPtr<INrxXmlNode> first(raw_node);
  EXPECT_EQ(Attribute(first.get(), L"id"), L"1");

  // No match means different things to the two calls: the list version succeeds with an empty
  // list, while the single version fails and sets its output to null.
  ASSERT_EQ(root->GetChildrenByName(L"absent", &raw_list), NRX_S_OK);
  ObjectPtr<INrxXmlNodeList> none(raw_list);
  EXPECT_EQ(Count(none.get()), 0);
  raw_node = reinterpret_cast<INrxXmlNode*>(0x1234);
  EXPECT_TRUE(NrxFailed(root->GetChildByName(L"absent", &raw_node)));
  EXPECT_EQ(raw_node, nullptr);
  EXPECT_EQ(root->GetChildByName(nullptr, &raw_node), NRX_E_INVALIDARG);
  EXPECT_EQ(root->GetChildrenByName(L"item", nullptr), NRX_E_INVALIDARG);
}

TEST_F(XmlDocumentTest, attributes_answer_values_by_exact_name_with_escapes_decoded) {
  // The escaped value mixes named and numeric references: "&amp;" becomes "&", "&#x4E2D;" becomes
  // U+4E2D and "&lt;" becomes "<". The six raw UTF-8 bytes must come out as the two characters
  // U+4E2D and U+6587.
  ASSERT_EQ(LoadText("<root plain=\"value\" Case=\"upper\" empty=\"\" "
                     "escaped=\"a&amp;b&#x4E2D;&lt;\" utf8=\"\xe4\xb8\xad\xe6\x96\x87\"/>"),
            NRX_S_OK);
  ObjectPtr<INrxXmlNode> root = Root();
  ASSERT_NE(root, nullptr);
  struct AttributeCase {
    const wchar_t* name;
    const wchar_t* value;
  };
  // "Case" and "case" show that names are case-sensitive; "empty" and "missing" show that an empty
  // value is told apart from no attribute.
  const AttributeCase kCases[] = {
      {L"plain", L"value"},    {L"Case", L"upper"},         {L"case", L"(null)"},
      {L"empty", L""},         {L"escaped", L"a&b\u4e2d<"}, {L"utf8", L"\u4e2d\u6587"},
      {L"missing", L"(null)"},
  };
  for (const AttributeCase& entry : kCases) {
    EXPECT_EQ(Attribute(root.get(), entry.name), entry.value) << TraceText(entry.name);
  }
  EXPECT_EQ(AttributesOf(root.get())->GetAttribute(nullptr), nullptr);
}

TEST_F(XmlDocumentTest, answered_texts_stay_valid_while_the_node_lives) {
  ASSERT_EQ(LoadText("<root a=\"first\" b=\"second\"/>"), NRX_S_OK);
  ObjectPtr<INrxXmlNode> root = Root();
  ASSERT_NE(root, nullptr);
  ObjectPtr<INrxXmlAttributes> attributes = AttributesOf(root.get());
  const wchar_t* a = attributes->GetAttribute(L"a");
  const wchar_t* name = attributes->GetName();
  // This lookup comes between the two for "a" so that an answer kept in one reused buffer would be
  // overwritten here.
  attributes->GetAttribute(L"b");
  // This compares pointers, not texts: asking again for the same attribute must give the same
  // address.
  EXPECT_EQ(attributes->GetAttribute(L"a"), a);
  EXPECT_EQ(std::wstring(a), L"first");
  EXPECT_EQ(std::wstring(name), L"root");
}

TEST_F(XmlDocumentTest, one_node_serves_readers_on_several_threads) {
  ASSERT_EQ(LoadText("<root a=\"1\" b=\"2\"><item id=\"x\"/><item id=\"y\"/></root>"), NRX_S_OK);
  ObjectPtr<INrxXmlNode> root = Root();
  ASSERT_NE(root, nullptr);
  ObjectPtr<INrxXmlAttributes> attributes = AttributesOf(root.get());
  ASSERT_NE(attributes, nullptr);
  // Eight threads share one node and one attributes part. Even threads read "a" and odd ones "b",
  // so different lookups overlap. Each thread counts its own faults and returns the number, and
  // the checks are made after all have finished.
  const std::vector<int> faults = RunOnThreads(8, [&](int thread) {
    int failed = 0;
    for (int n = 0; n < 200; ++n) {
      const wchar_t* value = attributes->GetAttribute(thread % 2 == 0 ? L"a" : L"b");
      // The conditional applies to the whole && expression: 0 is added when both parts hold,
      // otherwise 1. The null test must come first, because comparing a null pointer with a
      // std::wstring would read through it.
      failed += value != nullptr && value == std::wstring(thread % 2 == 0 ? L"1" : L"2") ? 0 : 1;
      INrxXmlNodeList* items = nullptr;
      failed += root->GetChildrenByName(L"item", &items) == NRX_S_OK ? 0 : 1;
      int count = 0;
      failed += items != nullptr && items->GetCount(&count) == NRX_S_OK && count == 2 ? 0 : 1;
      // This raw list has no ObjectPtr, so each of the 8 * 200 rounds must give back its own
      // reference.
      if (items != nullptr) items->Release();
    }
    return failed;
  });
  EXPECT_EQ(faults, std::vector<int>(8, 0));
}

TEST_F(XmlDocumentTest, element_answers_its_parts_and_other_nodes_refuse_them) {
  ASSERT_EQ(LoadText("<!--comment--><root/>"), NRX_S_OK);
  ObjectPtr<INrxXmlNodeList> list = TopLevel();
  ObjectPtr<INrxXmlNode> comment = Item(list.get(), 0);
  ObjectPtr<INrxXmlNode> root = Item(list.get(), 1);
  ASSERT_NE(comment, nullptr);
  ASSERT_NE(root, nullptr);

  // Unlike GetItem and GetChildByName, which set their output to null on failure, a refused
  // QueryInterface has to leave the output as it was.
  void* sentinel = reinterpret_cast<void*>(0x1234);
  void* out = sentinel;
  EXPECT_EQ(comment->QueryInterface(IID_INrxXmlElement, &out), NRX_E_NOINTERFACE);
  EXPECT_EQ(comment->QueryInterface(IID_INrxXmlAttributes, &out), NRX_E_NOINTERFACE);
  EXPECT_EQ(out, sentinel);

  void* element = nullptr;
  // The queries go from node to element, from element to attributes, and from attributes to
  // ISmartUnknown, so each part must be able to reach the next.
  ASSERT_EQ(root->QueryInterface(IID_INrxXmlElement, &element), NRX_S_OK);
  ObjectPtr<INrxXmlElement> held(static_cast<INrxXmlElement*>(element));
  void* attributes = nullptr;
  ASSERT_EQ(held->QueryInterface(IID_INrxXmlAttributes, &attributes), NRX_S_OK);
  ObjectPtr<INrxXmlAttributes> held_attributes(static_cast<INrxXmlAttributes*>(attributes));
  EXPECT_EQ(std::wstring(held_attributes->GetName()), L"root");
  void* node = nullptr;
  ASSERT_EQ(held_attributes->QueryInterface(IID_ISmartUnknown, &node), NRX_S_OK);
  EXPECT_EQ(node, root.get());  // all parts of one object
  // The successful query handed out a reference of its own, which no ObjectPtr holds here.
  static_cast<ISmartUnknown*>(node)->Release();
}

TEST_F(XmlDocumentTest, node_keeps_its_document_alive) {
  ASSERT_EQ(LoadText("<root name=\"kept\"><child/></root>"), NRX_S_OK);
  ObjectPtr<INrxXmlNode> root = Root();
  ASSERT_NE(root, nullptr);
  object_.reset();  // the document object goes; the sanitizer catches a use after free
  EXPECT_EQ(Attribute(root.get(), L"name"), L"kept");
  INrxXmlNode* child = nullptr;
  // Walking to a child that was not asked for earlier shows that the tree itself survives, not
  // just texts already handed out.
  ASSERT_EQ(root->GetChildByName(L"child", &child), NRX_S_OK);
  ObjectPtr<INrxXmlNode> held(child);
  EXPECT_EQ(held->GetType(), NRX_XML_NODE_ELEMENT);
}

TEST_F(XmlDocumentTest, reload_replaces_the_content_and_older_nodes_stay_usable) {
  ASSERT_EQ(LoadText("<first/>"), NRX_S_OK);
  ObjectPtr<INrxXmlNode> old_root = Root();
  ASSERT_EQ(LoadText("<second/>"), NRX_S_OK);
  ObjectPtr<INrxXmlNode> new_root = Root();
  ASSERT_NE(old_root, nullptr);
  ASSERT_NE(new_root, nullptr);
  // The old name is first asked for after the second load, so the first tree must still be there
  // and must not have been replaced in place.
  EXPECT_EQ(std::wstring(AttributesOf(old_root.get())->GetName()), L"first");
  EXPECT_EQ(std::wstring(AttributesOf(new_root.get())->GetName()), L"second");
}

TEST_F(XmlDocumentTest, failed_load_answers_a_negative_code_and_leaves_the_document_empty) {
  // `path` is used only when `contents` is null. It is a std::string because the scratch directory
  // is known only at run time.
  struct FailureCase {
    const char* label;
    const char* contents;  // null: load the path given instead of a written file
    std::string path;
  };
  const FailureCase kCases[] = {
      {"mismatched end tag", "<root><a></root>", ""},
      {"unclosed root", "<root>", ""},
      {"bad attribute", "<root a=1/>", ""},
      {"empty file", "", ""},
      {"no element", "<!-- only a comment -->", ""},
      {"missing file", nullptr, scratch_.path() + "missing.xml"},
      {"directory", nullptr, scratch_.path()},
  };
  for (const FailureCase& entry : kCases) {
    SCOPED_TRACE(entry.label);
    // A good document is loaded before each case, so the count of 0 below proves that the failed
    // load cleared it. On a document never loaded, the check would prove nothing.
    ASSERT_EQ(LoadText("<loaded/>"), NRX_S_OK);
    HRESULT result;
    if (entry.contents != nullptr) {
      result = LoadText(entry.contents);
    } else {
      result = object_->Load(std::wstring(entry.path.begin(), entry.path.end()).c_str(), 0);
    }
    // Any negative code will do, since the kinds of failure are not told apart here.
    EXPECT_LT(result, 0);
    EXPECT_EQ(Count(TopLevel().get()), 0);
  }
  EXPECT_EQ(object_->Load(nullptr, 0), NRX_E_INVALIDARG);
  // 0xD800 is a lone surrogate with no valid UTF-8 form, so the path is refused as an argument
  // instead of being reported as a missing file.
  EXPECT_EQ(object_->Load(L"/tmp/\xD800.xml", 0), NRX_E_INVALIDARG);
}

TEST_F(XmlDocumentTest, doctype_is_kept_as_written_and_no_declared_entity_is_expanded) {
  // The external entity points to a file that really exists and can be read, so an expansion would
  // show its contents in the attribute rather than fail unnoticed.
  const std::string secret = scratch_.Write("secret.txt", "SECRET-CONTENT");
  ASSERT_EQ(
      LoadText("<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE root [\n"
               "  <!ENTITY outside SYSTEM \"file://" +
               secret +
               "\">\n"
               "  <!ENTITY inside \"INLINE\">\n"
               "]>\n"
               "<root from=\"&outside;\" inline=\"&inside;\"><child>&outside;</child></root>\n"),
      NRX_S_OK);
  ObjectPtr<INrxXmlNodeList> list = TopLevel();
  // The three nodes are the declaration, the DOCTYPE and the root; the two entity declarations
  // belong to the DOCTYPE and are not counted.
  ASSERT_EQ(Count(list.get()), 3);
  ObjectPtr<INrxXmlNode> doctype = Item(list.get(), 1);
  ASSERT_NE(doctype, nullptr);
  EXPECT_EQ(doctype->GetType(), 10);

  ObjectPtr<INrxXmlNode> root = Item(list.get(), 2);
  ASSERT_NE(root, nullptr);
  // A reference to a declared entity stays as literal text with its ampersand and semicolon,
  // whereas built-in ones such as "&amp;" are decoded.
  EXPECT_EQ(Attribute(root.get(), L"from"), L"&outside;");
  EXPECT_EQ(Attribute(root.get(), L"inline"), L"&inside;");
  INrxXmlNode* child = nullptr;
  ASSERT_EQ(root->GetChildByName(L"child", &child), NRX_S_OK);
  ObjectPtr<INrxXmlNode> held(child);
  EXPECT_EQ(held->GetType(), NRX_XML_NODE_ELEMENT);
}

TEST_F(XmlDocumentTest, a_fifo_device_or_socket_fails_at_once) {
  const testing_support::SpecialFiles special(scratch_.path());
  ASSERT_TRUE(special.complete());
  for (const testing_support::SpecialFile& file : special.all()) {
    SCOPED_TRACE(file.kind);
    INrxXmlDocument* document = object_.get();
    auto result = std::make_shared<HRESULT>(NRX_S_OK);
    // Opening a FIFO for reading normally blocks until a writer appears, so the call runs under a
    // time limit. The closure holds its own copy of the path and a share of the result, so neither
    // depends on the locals of this pass.
    ASSERT_TRUE(testing_support::ReturnsInTime([document, result, path = file.path] {
      *result = document->Load(std::wstring(path.begin(), path.end()).c_str(), 0);
    }));
    EXPECT_EQ(*result, NRX_E_FAIL);
  }
}

TEST_F(XmlDocumentTest, a_file_of_more_than_16_mib_is_not_read) {
  // The limit is 16 * 1,048,576 = 16,777,216 bytes and is inclusive: a file of exactly that size
  // loads, and one byte more fails. Sparse files reach these sizes without storing all the data.
  const uint64_t limit = uint64_t(16) << 20;
  const std::string path = scratch_.path() + "sparse.xml";
  const std::wstring wide_path(path.begin(), path.end());
  ASSERT_TRUE(testing_support::WriteSparseFile(path, limit, "<root/>"));
  EXPECT_EQ(object_->Load(wide_path.c_str(), 0), NRX_S_OK);
  ASSERT_TRUE(testing_support::WriteSparseFile(path, limit + 1, "<root/>"));
  EXPECT_EQ(object_->Load(wide_path.c_str(), 0), NRX_E_FAIL);
  // The load at the limit had succeeded, so an empty list shows that the refused load dropped that
  // content.
  EXPECT_EQ(Count(TopLevel().get()), 0);
}

}  // namespace
}  // namespace standin_test
