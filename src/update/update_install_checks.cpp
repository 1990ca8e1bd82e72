#include "update/update_install_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

constexpr char kToken[] = "%productpath%";

// The real path of an existing `path`; empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// Whether this process may use `path` as `mode` asks, judged as the later copy and rename
// will be: by the effective ids and capabilities (access() asks for the real ids, and
// grants root its permitted capabilities even where the effective set lacks them).
bool MayAccess(const std::string& path, int mode) {
  return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

bool IsInside(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || path.compare(0, root.size() + 1, root + "/") == 0;
}

}  // namespace

bool ResolveInstallLocation(std::string& location, const std::string& virus_library_dir,
                            const std::string& product_root, std::string& target_dir) {
  if (!virus_library_dir.empty()) {
    if (location == "%productpath%/engine/") location = "%productpath%/scan/scanbase/yak/";
    const std::string viruslib = "%productpath%/engine/viruslib";
    const size_t at = location.find(viruslib);
    if (at != std::string::npos) location.replace(at, viruslib.size(), virus_library_dir);
  }
  const size_t token = location.find(kToken);
  if (token == std::string::npos) return false;
  const size_t rest = token + sizeof kToken;  // the token and the one character after it
  target_dir = product_root + (rest < location.size() ? location.substr(rest) : std::string());
  return true;
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::wstring CheckInstallable(const std::string& extracted, const std::string& target_dir,
                              const std::string& file_name, const std::string& product_root) {
  struct stat info;
  if (stat(extracted.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !MayAccess(extracted, R_OK))
    return L"the extracted file is not a readable regular file";
  if (product_root.empty() || product_root[0] != '/') return L"the product root is not absolute";
  // The file lands at target_dir + file_name, joined as the replacement joins them; its
  // folder is what precedes the last '/'.
  const std::string target = target_dir + file_name;
  const std::string folder = target.substr(0, target.rfind('/') + 1);
  if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return L"the target directory does not exist";
  if (!MayAccess(folder, W_OK)) return L"the target directory is not writable";
  const std::string root = RealPath(product_root);
  const std::string directory = RealPath(folder);
  if (root.empty() || directory.empty() || !IsInside(directory, root))
    return L"the target directory is outside the product root";
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return L"the target is not a regular file";
  return std::wstring();
}
