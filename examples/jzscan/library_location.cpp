/*
 * Finds the library by asking the dynamic linker which file holds GetInstance, then derives the
 * version and log folder from that path.
 */
#include "library_location.h"

#include <dlfcn.h>

#include <filesystem>

#include "jzsdk/jzsdk.h"

namespace jzscan {

std::string LibraryFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetInstance), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  return std::filesystem::path(info.dli_fname).lexically_normal().string();
}

std::string LibraryFileVersion(const std::string& file) {
  if (file.empty()) return std::string();
  std::error_code error;
  // Follows the links to the real file; for libjzsdk.so.1.0.0 the 12-character stem is cut off and
  // "1.0.0" remains.
  const std::string name = std::filesystem::canonical(file, error).filename().string();
  const std::string stem = "libjzsdk.so.";
  if (error || name.compare(0, stem.size(), stem) != 0) return std::string();
  return name.substr(stem.size());
}

std::string LibraryLogFolder() {
  const std::string file = LibraryFile();
  // A bare file name gives no directory to put log/ in.
  if (file.find('/') == std::string::npos) return std::string();
  return (std::filesystem::path(file).parent_path() / "log" / "").string();
}

}  // namespace jzscan
