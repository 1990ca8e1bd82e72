#include "scan/profile/load_xml_root.h"

#include <cwchar>

#include "base/bags/xml_accessors.h"
#include "base/config/oversized_file_log.h"
#include "base/loader/module_object.h"
#include "base/system/bounded_file.h"
#include "hullapi/hullapi_string.h"

namespace {

// The largest XML file of the installation that is loaded.
constexpr uint64_t kMaxXmlFileBytes = uint64_t(16) << 20;

}  // namespace

_nrx_smart_ptr_t<INrxXmlNode> LoadXmlRoot(const wchar_t* path, const wchar_t* root_name) {
  if (IsNullOrEmptyW(path) || IsNullOrEmptyW(root_name)) return nullptr;
  // Checked here, before the reader sees the file: a FIFO or a device is never waited on,
  // and a file too large to be one of ours is refused, with a line naming it.
  switch (Base::CheckBoundedFile(WidePathToUtf8(path).c_str(), kMaxXmlFileBytes)) {
    case Base::CBoundedRead::kRead:
      break;
    case Base::CBoundedRead::kTooLarge:
      Base::LogFileTooLarge(path, kMaxXmlFileBytes);
      return nullptr;
    case Base::CBoundedRead::kUnreadable:
      return nullptr;
  }
  NrxBase::CModuleObject module(NRX_MODULE_BASE);
  _nrx_smart_ptr_t<INrxXmlDocument> document(module);
  if (!document || NrxFailed(static_cast<uint32_t>(document->Load(path, 0)))) return nullptr;
  _nrx_smart_ptr_t<INrxXmlNodeList> nodes = GetXmlChildNodes(document);
  if (!nodes) return nullptr;
  int count = GetXmlNodeCount(nodes);
  for (int index = 0; index < count; ++index) {
    _nrx_smart_ptr_t<INrxXmlNode> node = GetXmlNodeItem(nodes, static_cast<uint32_t>(index));
    if (!node || GetXmlNodeType(node) != NRX_XML_NODE_ELEMENT) continue;
    _nrx_smart_ptr_t<INrxXmlAttributes> attributes(node);
    const wchar_t* name = attributes ? attributes->GetName() : nullptr;
    return name != nullptr && std::wcscmp(name, root_name) == 0 ? node : nullptr;
  }
  return nullptr;
}
