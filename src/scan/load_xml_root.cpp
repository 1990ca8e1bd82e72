/*
 * Loads an XML file through the base module's document object and returns its top-level element if
 * that bears the expected name; a failure at any step gives null.
 */
#include "scan/load_xml_root.h"

#include <cwchar>

#include "base/module_object.h"
#include "base/xml_accessors.h"
#include "hullapi/hullapi_string.h"

_nrx_smart_ptr_t<INrxXmlNode> LoadXmlRoot(const wchar_t* path, const wchar_t* root_name) {
  if (IsNullOrEmptyW(path) || IsNullOrEmptyW(root_name)) return nullptr;
  NrxBase::CModuleObject module(NRX_MODULE_BASE);
  _nrx_smart_ptr_t<INrxXmlDocument> document(module);
  if (!document || NrxFailed(static_cast<uint32_t>(document->Load(path, 0)))) return nullptr;
  _nrx_smart_ptr_t<INrxXmlNodeList> nodes = GetXmlChildNodes(document);
  if (!nodes) return nullptr;
  int count = GetXmlNodeCount(nodes);
  for (int index = 0; index < count; ++index) {
    _nrx_smart_ptr_t<INrxXmlNode> node = GetXmlNodeItem(nodes, static_cast<uint32_t>(index));
    // Nodes ahead of the first element, such as comments, are passed over. That first element
    // decides: under another name the answer is null, and later nodes are not looked at.
    if (!node || GetXmlNodeType(node) != NRX_XML_NODE_ELEMENT) continue;
    _nrx_smart_ptr_t<INrxXmlAttributes> attributes(node);
    const wchar_t* name = attributes ? attributes->GetName() : nullptr;
    return name != nullptr && std::wcscmp(name, root_name) == 0 ? node : nullptr;
  }
  return nullptr;
}
