/*
 * Tests readability by really opening the file, so the answer holds for this process and this
 * moment only.
 */
#include "failure_cause.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace jzscan {

std::string FailureCause(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return std::string();
}

}  // namespace jzscan
