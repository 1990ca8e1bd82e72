#include "xml_document.h"

#include <string>
#include <utility>
#include <vector>

#include "path_text.h"
#include "regular_file.h"

namespace standin {

namespace {

// Every node kind goes into the tree. pugixml stores a DOCTYPE as its raw text; it reads no
// DTD and expands no entity but the predefined ones, so nothing reaches outside the file.
constexpr unsigned kParseOptions = pugi::parse_full;

// The largest file Load reads: an XML file of the installation is far smaller.
constexpr uint64_t kMaxXmlFileBytes = 16u << 20;

}  // namespace

HRESULT XmlDocument::GetChildren(INrxXmlNodeList** out) {
  if (out == nullptr) {
    return NRX_E_INVALIDARG;
  }
  *out = nullptr;
  try {
    XmlTree tree;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tree = tree_;
    }
    std::vector<pugi::xml_node> children;
    if (tree != nullptr) {
      children.assign(tree->children().begin(), tree->children().end());
    }
    return AnswerXmlNodeList(tree, std::move(children), out);
  } catch (...) {
    return NRX_E_OUTOFMEMORY;  // nothing may throw across the library boundary
  }
}

HRESULT XmlDocument::Load(const wchar_t* path, int) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tree_.reset();
  }
  try {
    std::string file_name;
    if (path == nullptr || !WideToPath(path, &file_name)) {
      return NRX_E_INVALIDARG;
    }
    // Read here, not by pugixml: given a directory by name, it would try to allocate the
    // size its seek reports.
    std::string contents;
    const FileRead read = ReadRegularFile(
        file_name,
        [&contents](const uint8_t* data, size_t bytes) {
          contents.append(reinterpret_cast<const char*>(data), bytes);
          return true;
        },
        kMaxXmlFileBytes);
    if (read != FileRead::kDone) {
      return NRX_E_FAIL;
    }
    auto tree = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result parsed =
        tree->load_buffer(contents.data(), contents.size(), kParseOptions);
    if (parsed.status == pugi::status_out_of_memory) {
      return NRX_E_OUTOFMEMORY;
    }
    if (!parsed) {
      return NRX_E_FAIL;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    tree_ = std::move(tree);
    return NRX_S_OK;
  } catch (...) {
    return NRX_E_OUTOFMEMORY;  // nothing may throw across the library boundary
  }
}

}  // namespace standin
