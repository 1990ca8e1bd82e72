#include "base/system/bounded_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/system/os_calls.h"

namespace Base {
namespace {

// A descriptor from OsCalls().open_regular_file, closed when it goes.
class CReadOnlyFile {
 public:
  explicit CReadOnlyFile(const char* path) : descriptor_(OsCalls().open_regular_file(path)) {}
  ~CReadOnlyFile() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  CReadOnlyFile(const CReadOnlyFile&) = delete;
  CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

  bool IsOpen() const { return descriptor_ >= 0; }
  // The size fstat gives, or -1.
  int64_t Size() const {
    struct stat status {};
    return fstat(descriptor_, &status) == 0 ? int64_t(status.st_size) : -1;
  }
  // Up to `count` bytes at `buffer`: the count read, 0 at the end or on an error.
  size_t Read(char* buffer, size_t count) {
    for (;;) {
      const ssize_t got = read(descriptor_, buffer, count);
      if (got < 0 && errno == EINTR) continue;
      return got < 0 ? 0 : size_t(got);
    }
  }

 private:
  const int descriptor_;
};

}  // namespace

CBoundedRead ReadBoundedFile(const char* path, size_t limit, std::string& content) {
  content.clear();
  CReadOnlyFile file(path);
  if (!file.IsOpen()) return CBoundedRead::kUnreadable;
  char block[4096];
  while (content.size() < limit) {
    const size_t got = file.Read(block, std::min(sizeof(block), limit - content.size()));
    if (got == 0) return CBoundedRead::kRead;
    content.append(block, got);
  }
  // At the limit: one more byte tells a file of exactly `limit` bytes from a larger one.
  char extra = 0;
  return file.Read(&extra, 1) == 0 ? CBoundedRead::kRead : CBoundedRead::kTooLarge;
}

CBoundedRead CheckBoundedFile(const char* path, uint64_t limit) {
  CReadOnlyFile file(path);
  if (!file.IsOpen()) return CBoundedRead::kUnreadable;
  const int64_t size = file.Size();
  if (size < 0) return CBoundedRead::kUnreadable;
  return uint64_t(size) > limit ? CBoundedRead::kTooLarge : CBoundedRead::kRead;
}

}  // namespace Base
