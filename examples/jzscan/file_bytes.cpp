/*
 * Loads a file in blocks of up to 64 KiB and reports a failure as text. The size from fstat only
 * refuses or reserves; the loop reads until the file ends, whatever that size said.
 */
#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace jzscan {
namespace {

constexpr char kTooLarge[] = "too large for a memory scan";

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes,
                   std::string& problem) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  bytes.clear();
  struct stat info;
  if (fstat(fd, &info) != 0) {
    problem = std::strerror(errno);
  } else if (static_cast<unsigned long long>(info.st_size) > UINT_MAX) {
    problem = kTooLarge;  // told from the size, before a byte is read
  } else {
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  unsigned char block[65536];
  // `problem` is also the loop's condition, so the caller must pass it empty: text left in it
  // skips the reading and makes the answer false.
  while (problem.empty()) {
    const ssize_t got = read(fd, block, sizeof block);
    // A signal came before any byte was read, so asking again loses nothing.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::strerror(errno);
      break;
    }
    if (got == 0) break;
    // The file may have grown since fstat.
    if (bytes.size() + static_cast<size_t>(got) > UINT_MAX) {
      problem = kTooLarge;
      break;
    }
    bytes.insert(bytes.end(), block, block + got);
  }
  close(fd);
  return problem.empty();
}

}  // namespace jzscan
