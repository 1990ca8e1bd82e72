// Reading the installation's and the host's configuration files: regular files only, and
// never more of them than a limit.
#ifndef BASE_SYSTEM_BOUNDED_FILE_H_
#define BASE_SYSTEM_BOUNDED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace Base {

// How reading or sizing a file within a limit went.
enum class CBoundedRead {
  kRead,        // the whole file, within the limit
  kUnreadable,  // missing, not a regular file (a FIFO, device, socket, directory), no right
  kTooLarge,    // more bytes than the limit
};

// Reads the regular file at the UTF-8 `path` into `content`, at most `limit` bytes of it:
// kTooLarge leaves its first `limit` bytes there. A read error ends the text where it
// occurs. Never waits on a FIFO or a device (OsCalls().open_regular_file).
CBoundedRead ReadBoundedFile(const char* path, size_t limit, std::string& content);

// Whether the regular file at the UTF-8 `path` can be opened and holds at most `limit`
// bytes; nothing of it is read.
CBoundedRead CheckBoundedFile(const char* path, uint64_t limit);

}  // namespace Base

#endif  // BASE_SYSTEM_BOUNDED_FILE_H_
