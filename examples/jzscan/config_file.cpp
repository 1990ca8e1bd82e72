#include "config_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "failure_cause.h"

namespace jzscan {

std::string DefaultConfigPath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  return (program.parent_path().parent_path() / "conf" / "jzsdk.ini").string();
}

std::string UnreadableReason(const std::string& path) {
  // The type first: a FIFO or a device is refused without being opened at all.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return FailureCause(path);
}

}  // namespace jzscan
