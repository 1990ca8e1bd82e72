#include "regular_file.h"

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

int OpenRegularFile(const char* path, int access, struct stat* status) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end and that of a device
  // from waiting for the device; a regular file does not look at it.
  const int descriptor = open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return -1;
  }
  struct stat seen;
  const bool regular = fstat(descriptor, &seen) == 0 && S_ISREG(seen.st_mode);
  // F_SETFL replaces only the status flags (O_APPEND, O_NONBLOCK and a few the open never
  // sets) and keeps the rest: `access` without O_NONBLOCK is what the descriptor needs,
  // with no F_GETFL to ask first.
  if (!regular || fcntl(descriptor, F_SETFL, access & ~O_NONBLOCK) != 0) {
    close(descriptor);
    errno = EINVAL;
    return -1;
  }
  if (status != nullptr) *status = seen;
  return descriptor;
}

FileRead ReadRegularFile(const std::string& path,
                         const std::function<bool(const uint8_t* data, size_t bytes)>& consume,
                         uint64_t max_bytes) {
  struct stat status;
  const OpenDescriptor file(OpenRegularFile(path.c_str(), O_RDONLY, &status));
  if (file.get() < 0) {
    return FileRead::kFailed;
  }
  if (static_cast<uint64_t>(status.st_size) > max_bytes) {
    return FileRead::kTooLarge;
  }
  uint8_t chunk[65536];
  uint64_t total = 0;
  for (;;) {
    const ssize_t count = read(file.get(), chunk, sizeof(chunk));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return count == 0 ? FileRead::kDone : FileRead::kFailed;
    }
    total += static_cast<uint64_t>(count);
    if (total > max_bytes) {
      return FileRead::kTooLarge;  // grew while it was read
    }
    if (!consume(chunk, static_cast<size_t>(count))) {
      return FileRead::kFailed;
    }
  }
}

}  // namespace standin
