// Thin accessors over the base library's XML objects: each wraps one call and turns its
// out parameter into a counted smart pointer (null when the call gives nothing).
// REQUIRES: the object passed is not null.
#ifndef BASE_BAGS_XML_ACCESSORS_H_
#define BASE_BAGS_XML_ACCESSORS_H_

#include <cstdint>

#include "base/object/nrx_smart_ptr.h"
#include "nrx_xml.h"

_nrx_smart_ptr_t<INrxXmlNodeList> GetXmlChildNodes(INrxXmlDocument* document);
// The list's count; 0 when the list writes none.
int GetXmlNodeCount(INrxXmlNodeList* list);
_nrx_smart_ptr_t<INrxXmlNode> GetXmlNodeItem(INrxXmlNodeList* list, uint32_t index);
// The child elements named `name`.
_nrx_smart_ptr_t<INrxXmlNodeList> SelectXmlNodes(INrxXmlNode* node, const wchar_t* name);
// The first child element named `name`.
_nrx_smart_ptr_t<INrxXmlNode> SelectXmlNode(INrxXmlNode* node, const wchar_t* name);
// As SelectXmlNodes and SelectXmlNode, for readers that must tell an absent child from one
// the reader had no memory for: that throws std::bad_alloc instead of answering null.
_nrx_smart_ptr_t<INrxXmlNodeList> RequireXmlNodes(INrxXmlNode* node, const wchar_t* name);
_nrx_smart_ptr_t<INrxXmlNode> RequireXmlNode(INrxXmlNode* node, const wchar_t* name);
// The node's type; NRX_XML_NODE_ELEMENT for an element.
int GetXmlNodeType(INrxXmlNode* node);

// Reads the attributes of one element. It holds its own reference to the element, so the
// caller's pointer may be a temporary.
class CXmlElementReader {
 public:
  explicit CXmlElementReader(const _nrx_smart_ptr_t<INrxXmlElement>& element);
  CXmlElementReader(const CXmlElementReader&) = delete;
  CXmlElementReader& operator=(const CXmlElementReader&) = delete;

  bool IsValid() const { return static_cast<bool>(element_); }
  // The attribute's text, owned by the XML object; null for a null element, a null or
  // empty name, or an absent attribute.
  const wchar_t* GetAttribute(const wchar_t* name) const;

 private:
  _nrx_smart_ptr_t<INrxXmlElement> element_;
  _nrx_smart_ptr_t<INrxXmlAttributes> attributes_;
};

#endif  // BASE_BAGS_XML_ACCESSORS_H_
