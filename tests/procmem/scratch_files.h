// A private directory of files for one test, removed with everything in it.
#ifndef TESTS_PROCMEM_SCRATCH_FILES_H_
#define TESTS_PROCMEM_SCRATCH_FILES_H_

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace procmem_test {

class ScratchFiles {
 public:
  ScratchFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "procmem.XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~ScratchFiles() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

  // Writes `bytes` to `name` (subdirectories made as needed); its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = std::filesystem::path(dir_) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Copies the file at `from` to `name`, executable; its path.
  std::string CopyExecutable(const std::string& from, const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(dir_) / name;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(from, path);
    chmod(path.c_str(), 0755);
    return path.string();
  }

 private:
  std::string dir_;
};

}  // namespace procmem_test

#endif  // TESTS_PROCMEM_SCRATCH_FILES_H_
