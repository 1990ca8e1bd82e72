// The SDK root of one fuzzing process: the build's base libraries and module folders
// linked in, a conf/ folder of its own holding copies of the sample files, and the
// library brought up from there once. Every target writes its input into this root and
// calls the reader that takes the file from it.
#ifndef FUZZ_FUZZ_SDK_ROOT_H_
#define FUZZ_FUZZ_SDK_ROOT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

class FuzzSdkRoot {
 public:
  // The root of this process, made and brought up (InitBase) on first use; the process
  // ends with a message when that fails, since no input could then be tried.
  static const FuzzSdkRoot& Get();

  // The root, ending in '/'.
  const std::string& path() const { return path_; }
  // Writes `size` bytes at `data` to `relative_path` of the root, replacing what it held,
  // and answers the file's absolute path. Ends the process when the file cannot be written.
  std::string Write(const std::string& relative_path, const uint8_t* data, size_t size) const;
  std::string Write(const std::string& relative_path, const std::string& text) const;
  // What `relative_path` of the root holds; empty when it cannot be read.
  std::string Read(const std::string& relative_path) const;

 private:
  FuzzSdkRoot();
  ~FuzzSdkRoot();
  FuzzSdkRoot(const FuzzSdkRoot&) = delete;
  FuzzSdkRoot& operator=(const FuzzSdkRoot&) = delete;

  std::string path_;
};

// Ends the process with `message` when a set-up step that every input needs fails.
[[noreturn]] void SetUpFailed(const std::string& message);

}  // namespace fuzzing

#endif  // FUZZ_FUZZ_SDK_ROOT_H_
