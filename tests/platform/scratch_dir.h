// A scratch directory for the files a test writes, and reading files back.
#ifndef TESTS_PLATFORM_SCRATCH_DIR_H_
#define TESTS_PLATFORM_SCRATCH_DIR_H_

#include <string>

namespace standin_test {

// A new empty directory under /tmp, removed with everything in it when the holder goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory, ending in '/'; empty when it could not be made (the test has failed).
  const std::string& path() const { return path_; }

  // Writes `contents` to the file `name` in the directory and answers its path.
  std::string Write(const std::string& name, const std::string& contents) const;

 private:
  std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Whether something exists at `path`.
bool Exists(const std::string& path);

}  // namespace standin_test

#endif  // TESTS_PLATFORM_SCRATCH_DIR_H_
