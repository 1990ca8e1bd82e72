/*
 * Wraps pugixml nodes in the interface objects that callers hold. A list stores node handles and
 * makes a fresh node object each time an item is asked for; from a node, a lookup by name leads to
 * further lists or nodes. Each object holds its own share of the parsed tree, since a pugixml
 * handle is a bare pointer that would dangle once the tree is freed. Names are converted to UTF-8
 * for the search, and texts come back as wide copies.
 */
#include "xml_node.h"

#include <new>
#include <string>
#include <utility>

#include "code_set_convert.h"

namespace standin {

namespace {

// Answers a new node object for `node` of `tree` in *out.
HRESULT AnswerNode(const XmlTree& tree, pugi::xml_node node, INrxXmlNode** out) {
  *out = new (std::nothrow) XmlNode(tree, node);
  return *out == nullptr ? NRX_E_OUTOFMEMORY : NRX_S_OK;
}

}  // namespace

HRESULT AnswerXmlNodeList(const XmlTree& tree, std::vector<pugi::xml_node> nodes,
                          INrxXmlNodeList** out) {
  *out = new (std::nothrow) XmlNodeList(tree, std::move(nodes));
  return *out == nullptr ? NRX_E_OUTOFMEMORY : NRX_S_OK;
}

XmlNodeList::XmlNodeList(XmlTree tree, std::vector<pugi::xml_node> nodes)
    : tree_(std::move(tree)), nodes_(std::move(nodes)) {}

HRESULT XmlNodeList::GetCount(int* out) {
  if (out == nullptr) {
    return NRX_E_INVALIDARG;
  }
  *out = static_cast<int>(nodes_.size());
  return NRX_S_OK;
}

HRESULT XmlNodeList::GetItem(uint32_t index, INrxXmlNode** out) {
  if (out == nullptr) {
    return NRX_E_INVALIDARG;
  }
  *out = nullptr;
  // *out is already null here; with 3 nodes, indexes 0 to 2 pass and 3 is refused.
  if (index >= nodes_.size()) {
    return NRX_E_INVALIDARG;
  }
  return AnswerNode(tree_, nodes_[index], out);
}

XmlNode::XmlNode(XmlTree tree, pugi::xml_node node) : tree_(std::move(tree)), node_(node) {}

HRESULT XmlNode::QueryInterface(const IID& iid, void** out) {
  // The parts belong to the class, so the base cannot tell node kinds apart; the kind is checked
  // before it answers.
  if (node_.type() != pugi::node_element &&
      (iid == IID_INrxXmlElement || iid == IID_INrxXmlAttributes)) {
    return NRX_E_NOINTERFACE;
  }
  return ObjectWithParts::QueryInterface(iid, out);
}

int XmlNode::GetType() {
  switch (node_.type()) {
    case pugi::node_element:
      return kXmlElement;
    case pugi::node_pi:
    case pugi::node_declaration:
      return kXmlProcessingInstruction;
    case pugi::node_comment:
      return kXmlComment;
    case pugi::node_doctype:
      return kXmlDocumentType;
    default:
      return kXmlOther;
  }
}

HRESULT XmlNode::ChildElements(const wchar_t* name, std::vector<pugi::xml_node>* children) const {
  std::string tag;
  try {
    if (name == nullptr || !WideToUtf8(name, &tag)) {
      return NRX_E_INVALIDARG;
    }
    // children(name) also matches processing instructions by their target.
    for (pugi::xml_node child : node_.children(tag.c_str())) {
      if (child.type() == pugi::node_element) {
        children->push_back(child);
      }
    }
  } catch (...) {
    return NRX_E_OUTOFMEMORY;  // nothing may throw across the library boundary
  }
  return NRX_S_OK;
}

HRESULT XmlNode::GetChildrenByName(const wchar_t* name, INrxXmlNodeList** out) {
  if (out == nullptr) {
    return NRX_E_INVALIDARG;
  }
  *out = nullptr;
  std::vector<pugi::xml_node> children;
  const HRESULT found = ChildElements(name, &children);
  // On failure the children gathered so far are dropped and *out stays null; finding no match is a
  // success with an empty list.
  return NrxFailed(found) ? found : AnswerXmlNodeList(tree_, std::move(children), out);
}

HRESULT XmlNode::GetChildByName(const wchar_t* name, INrxXmlNode** out) {
  if (out == nullptr) {
    return NRX_E_INVALIDARG;
  }
  *out = nullptr;
  std::vector<pugi::xml_node> children;
  const HRESULT found = ChildElements(name, &children);
  if (NrxFailed(found)) {
    return found;
  }
  // All matches were gathered in document order, so the front one is the first in the file.
  return children.empty() ? NRX_E_FAIL : AnswerNode(tree_, children.front(), out);
}

// pugixml answers an empty string, not null, for a node without a name, so Keep needs no null
// check.
const wchar_t* XmlNode::GetName() { return Keep(node_.name()); }

const wchar_t* XmlNode::GetAttribute(const wchar_t* name) {
  if (name == nullptr) {
    return nullptr;
  }
  try {
    std::string utf8_name;
    if (!WideToUtf8(name, &utf8_name)) {
      return nullptr;
    }
    const pugi::xml_attribute attribute = node_.attribute(utf8_name.c_str());
    // A missing attribute is a handle that tests false and gives null, while one with an empty
    // value still goes through Keep.
    return attribute ? Keep(attribute.value()) : nullptr;
  } catch (...) {
    return nullptr;  // out of memory; nothing may throw across the library boundary
  }
}

const wchar_t* XmlNode::Keep(const char* utf8) {
  try {
    std::wstring wide;
    return Utf8ToWide(utf8, &wide) ? texts_.Keep(std::move(wide)) : nullptr;
  } catch (...) {
    return nullptr;  // out of memory; nothing may throw across the library boundary
  }
}

}  // namespace standin
