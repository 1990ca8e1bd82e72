#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace standin {

namespace {

// Closes a descriptor when it goes, also when an exception passes.
class OpenDescriptor {
 public:
  explicit OpenDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~OpenDescriptor() {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }
  OpenDescriptor(const OpenDescriptor&) = delete;
  OpenDescriptor& operator=(const OpenDescriptor&) = delete;

  int get() const { return descriptor_; }

 private:
  const int descriptor_;
};

}  // namespace

bool ReadRegularFile(const std::string& path,
                     const std::function<bool(const uint8_t* data, size_t bytes)>& consume) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; regular files ignore it.
  const OpenDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status;
  if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t count = read(file.get(), chunk, sizeof(chunk));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return count == 0;
    }
    if (!consume(chunk, static_cast<size_t>(count))) {
      return false;
    }
  }
}

}  // namespace standin
