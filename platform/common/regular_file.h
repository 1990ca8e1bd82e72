// Opening and reading regular files without ever waiting on a FIFO, a device or a socket,
// for every stand-in that reads a file named by a path.
#ifndef PLATFORM_COMMON_REGULAR_FILE_H_
#define PLATFORM_COMMON_REGULAR_FILE_H_

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace standin {

// Opens the file at the UTF-8 `path` with `access` (O_RDONLY, O_WRONLY or O_RDWR, with
// O_CREAT, O_TRUNC or O_APPEND as wanted) and answers its descriptor, or -1 with errno set.
// The open does not wait (O_NONBLOCK) and takes no controlling terminal; whatever fstat does
// not call a regular file (a directory, FIFO, socket or device) is closed again and refused
// with errno EINVAL. The descriptor answered blocks as usual and is closed on exec. A
// non-null `status` receives what fstat said of the file, so a caller needs no fstat of
// its own.
int OpenRegularFile(const char* path, int access = O_RDONLY, struct stat* status = nullptr);

// How ReadRegularFile ended.
enum class FileRead {
  kDone,      // every byte was handed to consume
  kFailed,    // refused, not opened, a read error, or consume answered false
  kTooLarge,  // the file holds more than the limit; consume may have seen a part of it
};

// Hands the content of the file at the UTF-8 `path` to `consume`, chunk by chunk in order.
// Only a regular file is read (OpenRegularFile). A file whose size is above `max_bytes` is
// not read at all, and one that grows beyond it while it is read is given up at the limit.
// Exceptions of `consume` pass through, the file closed.
FileRead ReadRegularFile(const std::string& path,
                         const std::function<bool(const uint8_t* data, size_t bytes)>& consume,
                         uint64_t max_bytes = std::numeric_limits<uint64_t>::max());

}  // namespace standin

#endif  // PLATFORM_COMMON_REGULAR_FILE_H_
