#include "file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace jzscan {

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes,
                   std::string& problem) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  bytes.clear();
  unsigned char block[65536];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::strerror(errno);
      break;
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<size_t>(got) > UINT_MAX) {
      problem = "too large for a memory scan";
      break;
    }
    bytes.insert(bytes.end(), block, block + got);
  }
  close(fd);
  return problem.empty();
}

}  // namespace jzscan
