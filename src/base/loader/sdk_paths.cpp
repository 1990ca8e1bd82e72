/*
 * Keeps the SDK root in one process-wide string under a mutex and supplies the path helpers used
 * to open libraries.
 */
#include "base/loader/sdk_paths.h"

#include <mutex>

namespace Base {
namespace {

// Never destroyed: the exit-time tear-down may still ask for the root.
std::mutex& RootMutex() {
  static std::mutex& mutex = *new std::mutex;
  return mutex;
}

std::string& CachedRoot() {
  static std::string& root = *new std::string;
  return root;
}

}  // namespace

std::string GetSdkRootPath() {
  std::lock_guard<std::mutex> lock(RootMutex());
  // The copy is made before the lock is released, so the caller never reads the shared string.
  return CachedRoot();
}

void SetSdkRootPath(const std::string& root) {
  std::lock_guard<std::mutex> lock(RootMutex());
  if (CachedRoot().empty()) CachedRoot() = root;
}

std::string GetLibraryDir() { return GetSdkRootPath(); }

std::string PathJoin(const std::string& path, const std::string& component) {
  if (component.empty()) return path;
  // The SDK root ends in '/', so "/opt/sdk/" and "libnrxbase.so" give "/opt/sdk/libnrxbase.so"
  // without a doubled slash.
  if (path.empty() || path.back() == '/') return path + component;
  return path + "/" + component;
}

bool IsAbsolutePath(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace Base
