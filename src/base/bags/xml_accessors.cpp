/*
 * Turns the out-parameter calls of the XML interfaces into functions that return counted pointers.
 * The four lookups by child name go through Children or Child to LookUp and differ only in whether
 * running out of memory throws. Other result codes are dropped, so a caller sees a failure only as
 * a null pointer or a zero count.
 */
#include "base/bags/xml_accessors.h"

#include <new>

#include "hullapi/hullapi_string.h"

_nrx_smart_ptr_t<INrxXmlNodeList> GetXmlChildNodes(INrxXmlDocument* document) {
  _nrx_smart_ptr_t<INrxXmlNodeList> list;
  document->GetChildren(list.ReleaseAndGetAddressOf());
  return list;
}

int GetXmlNodeCount(INrxXmlNodeList* list) {
  // Preset because the call's result is not looked at and the call may write nothing.
  int count = 0;
  list->GetCount(&count);
  return count;
}

_nrx_smart_ptr_t<INrxXmlNode> GetXmlNodeItem(INrxXmlNodeList* list, uint32_t index) {
  _nrx_smart_ptr_t<INrxXmlNode> node;
  list->GetItem(index, node.ReleaseAndGetAddressOf());
  return node;
}

namespace {

// The answer of `lookup` into a new pointer; with `throw_when_out_of_memory`, a reader that
// ran out of memory throws std::bad_alloc.
template <class Child, class Lookup>
_nrx_smart_ptr_t<Child> LookUp(Lookup lookup, bool throw_when_out_of_memory) {
  _nrx_smart_ptr_t<Child> child;
  const HRESULT code = lookup(child.ReleaseAndGetAddressOf());
  // Only this code throws; after another failure the caller gets what the lookup left in child,
  // which is null if it wrote nothing.
  if (throw_when_out_of_memory && code == NRX_E_OUTOFMEMORY) throw std::bad_alloc();
  return child;
}

_nrx_smart_ptr_t<INrxXmlNodeList> Children(INrxXmlNode* node, const wchar_t* name, bool strict) {
  // Capturing by reference is enough, since LookUp runs the lambda before it returns.
  return LookUp<INrxXmlNodeList>(
      [&](INrxXmlNodeList** out) { return node->GetChildrenByName(name, out); }, strict);
}

_nrx_smart_ptr_t<INrxXmlNode> Child(INrxXmlNode* node, const wchar_t* name, bool strict) {
  return LookUp<INrxXmlNode>([&](INrxXmlNode** out) { return node->GetChildByName(name, out); },
                             strict);
}

}  // namespace

_nrx_smart_ptr_t<INrxXmlNodeList> SelectXmlNodes(INrxXmlNode* node, const wchar_t* name) {
  return Children(node, name, false);
}

_nrx_smart_ptr_t<INrxXmlNode> SelectXmlNode(INrxXmlNode* node, const wchar_t* name) {
  return Child(node, name, false);
}

_nrx_smart_ptr_t<INrxXmlNodeList> RequireXmlNodes(INrxXmlNode* node, const wchar_t* name) {
  return Children(node, name, true);
}

_nrx_smart_ptr_t<INrxXmlNode> RequireXmlNode(INrxXmlNode* node, const wchar_t* name) {
  return Child(node, name, true);
}

int GetXmlNodeType(INrxXmlNode* node) { return node->GetType(); }

CXmlElementReader::CXmlElementReader(const _nrx_smart_ptr_t<INrxXmlElement>& element)
    : element_(element), attributes_(element) {}

const wchar_t* CXmlElementReader::GetAttribute(const wchar_t* name) const {
  // IsValid looks at element_ alone, so attributes_ needs its own test before it is used.
  if (!element_ || !attributes_ || IsNullOrEmptyW(name)) return nullptr;
  return attributes_->GetAttribute(name);
}
