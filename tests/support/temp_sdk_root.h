// A private SDK root in a temporary directory, for tests that change its files: the
// stand-ins of the build's root are linked in, the data directories are its own.
#ifndef TESTS_SUPPORT_TEMP_SDK_ROOT_H_
#define TESTS_SUPPORT_TEMP_SDK_ROOT_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin_access.h"

namespace testing_support {

class TempSdkRoot {
 public:
  TempSdkRoot() {
    char pattern[] = "/tmp/jzsdk-root-XXXXXX";
    if (mkdtemp(pattern) != nullptr) root_ = std::string(pattern) + "/";
    for (const char* dir : {"conf", "log"}) mkdir((root_ + dir).c_str(), 0755);
  }
  ~TempSdkRoot() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  TempSdkRoot(const TempSdkRoot&) = delete;
  TempSdkRoot& operator=(const TempSdkRoot&) = delete;

  // The root, ending in '/'.
  const std::string& path() const { return root_; }
  std::string LibraryPath() const { return root_ + "libjzsdk.so"; }

  // Links the build's base libraries and module folders into the root.
  bool LinkStandIns() const {
    for (const char* name : {"libhullbase.so", "libnrxbase.so", "modules", "scan"})
      if (symlink((kSdkRoot + name).c_str(), (root_ + name).c_str()) != 0) return false;
    return true;
  }
  void Write(const std::string& relative_path, const std::string& content) const {
    std::ofstream(root_ + relative_path, std::ios::binary) << content;
  }
  std::string Read(const std::string& relative_path) const {
    std::ifstream file(root_ + relative_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

 private:
  std::string root_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TEMP_SDK_ROOT_H_
