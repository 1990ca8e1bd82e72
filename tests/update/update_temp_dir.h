// A temporary folder of a test's own, removed with everything in it (made writable first).
#ifndef TESTS_UPDATE_UPDATE_TEMP_DIR_H_
#define TESTS_UPDATE_UPDATE_TEMP_DIR_H_

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace testing_support {

class UpdateTempDir {
 public:
  UpdateTempDir() {
    char pattern[] = "/tmp/jzsdk-update-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~UpdateTempDir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
      if (entry.is_directory(ignored)) chmod(entry.path().c_str(), 0700);
    chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ignored);
  }
  UpdateTempDir(const UpdateTempDir&) = delete;
  UpdateTempDir& operator=(const UpdateTempDir&) = delete;

  // The folder, without a trailing '/'.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes `content` to `relative`, making its folders.
  std::string Write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path file = *this / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }
  std::string Read(const std::string& relative) const {
    std::ifstream file(*this / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // Every path under the folder, relative to it, with each file's content after a '='.
  std::set<std::string> Tree() const {
    std::set<std::string> tree;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      const std::string relative = entry.path().string().substr(path_.size() + 1);
      tree.insert(entry.is_regular_file(ignored) ? relative + "=" + Read(relative) : relative);
    }
    return tree;
  }

 private:
  std::string path_;
};

}  // namespace testing_support

#endif  // TESTS_UPDATE_UPDATE_TEMP_DIR_H_
