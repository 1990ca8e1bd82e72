#include "xml_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "code_set_convert.h"

namespace standin {

namespace {

// Every node kind goes into the tree. pugixml stores a DOCTYPE as its raw text; it reads no
// DTD and expands no entity but the predefined ones, so nothing reaches outside the file.
constexpr unsigned kParseOptions = pugi::parse_full;

// The whole content of the regular file at `path`, or false. A directory is refused up
// front: pugixml, given one by name, would try to allocate the size its seek reports.
bool ReadRegularFile(const std::string& path, std::string* contents) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  struct stat status;
  bool read_all = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  char chunk[65536];
  while (read_all) {
    const ssize_t count = read(descriptor, chunk, sizeof(chunk));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      read_all = count == 0;
      break;
    }
    contents->append(chunk, static_cast<size_t>(count));
  }
  close(descriptor);
  return read_all;
}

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
    std::string utf8_path;
    if (path == nullptr || !WideToUtf8(path, &utf8_path)) {
      return NRX_E_INVALIDARG;
    }
    std::string contents;
    if (!ReadRegularFile(utf8_path, &contents)) {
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
