// The node lists and nodes of the XML documents of "module.base".
#ifndef PLATFORM_MODBASE_XML_NODE_H_
#define PLATFORM_MODBASE_XML_NODE_H_

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "kept_texts.h"
#include "nrx_xml.h"
#include "standin_object.h"

namespace standin {

// A parsed document, shared by the document object and every list and node taken from it,
// so that nodes stay usable after the document object is gone. Only read once parsed.
using XmlTree = std::shared_ptr<const pugi::xml_document>;

// Node types answered by INrxXmlNode::GetType, numbered as in the DOM. Only these kinds are
// ever listed: the top level holds no text, and the lists by name hold only elements.
enum XmlNodeType : int {
  kXmlOther = 0,  // any other kind; none is listed so far
  kXmlElement = NRX_XML_NODE_ELEMENT,
  kXmlProcessingInstruction = 7,  // also the XML declaration
  kXmlComment = 8,
  kXmlDocumentType = 10,  // the DOCTYPE, kept as written and never processed
};

// Answers a new list of `nodes` of `tree` in *out (REQUIRES: out not null), or
// NRX_E_OUTOFMEMORY and a null *out when it cannot be made.
HRESULT AnswerXmlNodeList(const XmlTree& tree, std::vector<pugi::xml_node> nodes,
                          INrxXmlNodeList** out);

// An ordered list of nodes of one tree. Lists have no interface id of their own: they
// answer only IID_ISmartUnknown. Safe for concurrent use.
// - GetCount: the number of nodes; NRX_E_INVALIDARG for a null out.
// - GetItem: a new node object for the node at `index`; NRX_E_INVALIDARG and a null *out
//   past the end.
class XmlNodeList final : public Object<INrxXmlNodeList, IID_ISmartUnknown> {
 public:
  XmlNodeList(XmlTree tree, std::vector<pugi::xml_node> nodes);

  HRESULT GetCount(int* out) override;
  HRESULT GetItem(uint32_t index, INrxXmlNode** out) override;

 private:
  const XmlTree tree_;
  const std::vector<pugi::xml_node> nodes_;
};

// One node of a tree. Element nodes also answer IID_INrxXmlElement and IID_INrxXmlAttributes
// (parts of the same object); other nodes refuse both. Nodes have no interface id of their
// own: they answer IID_ISmartUnknown. Safe for concurrent use.
// - GetType: an XmlNodeType.
// - GetChildrenByName: the child elements with that tag (case-sensitive), in document
//   order, possibly none; GetChildByName: the first of them, NRX_E_FAIL and a null *out
//   when there is none. A null name or out answers NRX_E_INVALIDARG.
// - GetName: the tag; GetAttribute: the value of the attribute of that name (the first one,
//   should the file repeat it), null when there is none or for a null name. Entity
//   references other than the five predefined ones and character references stay as
//   written. Texts are wide copies that stay valid while this node object lives; null when
//   the document's bytes are not valid UTF-8.
class XmlNode final
    : public ObjectWithParts<INrxXmlNode, IID_ISmartUnknown, INrxXmlElement, INrxXmlAttributes> {
 public:
  XmlNode(XmlTree tree, pugi::xml_node node);

  HRESULT QueryInterface(const IID& iid, void** out) override;

  int GetType() override;
  HRESULT GetChildrenByName(const wchar_t* name, INrxXmlNodeList** out) override;
  HRESULT GetChildByName(const wchar_t* name, INrxXmlNode** out) override;

  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  const wchar_t* GetName() override;
  const wchar_t* GetAttribute(const wchar_t* name) override;

 private:
  // Appends the child elements named `name` to *children. NRX_E_INVALIDARG for a null name
  // or one that is not valid Unicode, NRX_E_OUTOFMEMORY when memory runs out.
  HRESULT ChildElements(const wchar_t* name, std::vector<pugi::xml_node>* children) const;
  // A kept wide copy of UTF-8 text, or null.
  const wchar_t* Keep(const char* utf8);

  const XmlTree tree_;  // keeps node_ alive
  const pugi::xml_node node_;
  KeptTexts texts_;
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_XML_NODE_H_
