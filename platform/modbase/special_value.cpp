/*
 * Answers queries for the installation's directories and for the extension of a path. The
 * constructor derives the directory texts once from the SDK root, so lookups read them without a
 * lock and hand out pointers into them. An extension is worked out per call and stored in one
 * shared string, with a mutex held while it is replaced.
 */
#include "special_value.h"

#include <cwchar>
#include <mutex>

#include "sdk_root.h"

namespace standin {

namespace {

std::wstring UnderRoot(const std::wstring& root, const wchar_t* directory) {
  return root.empty() ? std::wstring() : root + directory;
}

const wchar_t* TextOrNull(const std::wstring& text) {
  return text.empty() ? nullptr : text.c_str();
}

}  // namespace

SpecialValue::SpecialValue()
    : product_dir_(WideSdkRoot()),
      config_dir_(UnderRoot(product_dir_, L"conf/")),
      log_dir_(UnderRoot(product_dir_, L"log/")) {}

HRESULT SpecialValue::Query(uint32_t command, const void*, wchar_t* buffer, int capacity) {
  if (command != NRX_SPECIAL_MODULE_LOCATION) {
    return NRX_E_NOTIMPL;
  }
  if (buffer == nullptr || capacity < 1) {
    return NRX_E_INVALIDARG;
  }
  // The size leaves out the NUL, so equality is already too small: a root of 10 characters needs a
  // capacity of 11.
  if (product_dir_.empty() || product_dir_.size() >= static_cast<size_t>(capacity)) {
    return NRX_E_FAIL;
  }
  std::wmemcpy(buffer, product_dir_.c_str(), product_dir_.size() + 1);
  return NRX_S_OK;
}

const wchar_t* SpecialValue::GetValue(uint32_t id, const void* argument) {
  switch (id) {
    case NRX_SPECIAL_PRODUCT_DIR:
      return TextOrNull(product_dir_);
    case NRX_SPECIAL_CONFIG_DIR:
      return TextOrNull(config_dir_);
    case NRX_SPECIAL_MODULE_DIR:
      return TextOrNull(log_dir_);
    case NRX_SPECIAL_FILE_EXTENSION:
      return FileExtension(static_cast<const wchar_t*>(argument));
    default:
      return nullptr;
  }
}

const wchar_t* SpecialValue::FileExtension(const wchar_t* path) {
  if (path == nullptr) {
    return nullptr;
  }
  // Cutting at the last slash first keeps a dot in a directory name from counting: "/a.b/c" gives
  // an empty text, "/a.b/c.tar.gz" gives "gz".
  const wchar_t* slash = std::wcsrchr(path, L'/');
  const wchar_t* name = slash == nullptr ? path : slash + 1;
  const wchar_t* dot = std::wcsrchr(name, L'.');
  try {
    std::lock_guard<std::mutex> lock(extension_mutex_);
    extension_.assign(dot == nullptr ? L"" : dot + 1);
    return extension_.c_str();
  } catch (...) {
    return nullptr;  // out of memory; nothing may throw across the library boundary
  }
}

}  // namespace standin
