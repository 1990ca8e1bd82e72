#include "module_config.h"

#include <cstring>
#include <cwchar>

#include "module_table.h"

namespace standin {

namespace {

constexpr wchar_t kFilePrefix[] = L"file.";
constexpr size_t kFilePrefixLength = sizeof(kFilePrefix) / sizeof(wchar_t) - 1;

}  // namespace

const wchar_t* ModuleConfig::GetModulePath(const wchar_t* module_id) {
  const char* library = ModuleLibraryPath(module_id);
  if (library == nullptr || root_.empty()) {
    return nullptr;
  }
  try {
    // The table's paths are ASCII, so each byte is one character.
    return texts_.Keep(root_ + std::wstring(library, library + std::strlen(library)));
  } catch (...) {
    return nullptr;  // out of memory; nothing may throw across the library boundary
  }
}

const wchar_t* ModuleConfig::GetFilePath(const wchar_t* file_id) {
  if (file_id == nullptr || root_.empty() ||
      std::wcsncmp(file_id, kFilePrefix, kFilePrefixLength) != 0 ||
      file_id[kFilePrefixLength] == L'\0') {
    return nullptr;
  }
  try {
    return texts_.Keep(root_ + L"conf/" + (file_id + kFilePrefixLength));
  } catch (...) {
    return nullptr;  // out of memory; nothing may throw across the library boundary
  }
}

}  // namespace standin
