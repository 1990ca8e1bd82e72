/*
 * Turns the XML interfaces' out-parameter calls into functions that return smart pointers or plain
 * values. What the wrapped calls themselves return is ignored, so a caller has to test the pointer
 * it gets. The free functions use their document, list or node unchecked: it must not be null.
 */
#include "base/xml_accessors.h"

#include "hullapi/hullapi_string.h"

_nrx_smart_ptr_t<INrxXmlNodeList> GetXmlChildNodes(INrxXmlDocument* document) {
  _nrx_smart_ptr_t<INrxXmlNodeList> list;
  document->GetChildren(list.ReleaseAndGetAddressOf());
  return list;
}

int GetXmlNodeCount(INrxXmlNodeList* list) {
  // Stays 0 if GetCount writes nothing.
  int count = 0;
  list->GetCount(&count);
  return count;
}

_nrx_smart_ptr_t<INrxXmlNode> GetXmlNodeItem(INrxXmlNodeList* list, uint32_t index) {
  _nrx_smart_ptr_t<INrxXmlNode> node;
  list->GetItem(index, node.ReleaseAndGetAddressOf());
  return node;
}

_nrx_smart_ptr_t<INrxXmlNodeList> SelectXmlNodes(INrxXmlNode* node, const wchar_t* name) {
  _nrx_smart_ptr_t<INrxXmlNodeList> list;
  node->GetChildrenByName(name, list.ReleaseAndGetAddressOf());
  return list;
}

_nrx_smart_ptr_t<INrxXmlNode> SelectXmlNode(INrxXmlNode* node, const wchar_t* name) {
  _nrx_smart_ptr_t<INrxXmlNode> child;
  node->GetChildByName(name, child.ReleaseAndGetAddressOf());
  return child;
}

int GetXmlNodeType(INrxXmlNode* node) { return node->GetType(); }

CXmlElementReader::CXmlElementReader(const _nrx_smart_ptr_t<INrxXmlElement>& element)
    : element_(element), attributes_(element) {}

// A missing element, a missing attribute part and a null or empty name all give null before the
// interface is called.
const wchar_t* CXmlElementReader::GetAttribute(const wchar_t* name) const {
  if (!element_ || !attributes_ || IsNullOrEmptyW(name)) return nullptr;
  return attributes_->GetAttribute(name);
}
