#include "procmem/process_image_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace {

constexpr size_t kFirstLinkBufferSize = 126;
constexpr char kDeletedSuffix[] = " (deleted)";

// The link text, read again into a buffer twice as large while it fills the buffer, so
// that a zero byte always follows it; empty when readlink fails.
std::string ReadExeLink(const std::string& link) {
  std::vector<char> buffer(kFirstLinkBufferSize, '\0');
  for (;;) {
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.assign(buffer.size() * 2, '\0');
  }
}

// The path without " (deleted)" when the file it names no longer exists.
std::string WithoutDeletedSuffix(std::string path) {
  struct stat info;
  const size_t suffix_length = sizeof(kDeletedSuffix) - 1;
  if (stat(path.c_str(), &info) != 0 && path.size() >= suffix_length &&
      path.compare(path.size() - suffix_length, suffix_length, kDeletedSuffix) == 0) {
    path.resize(path.size() - suffix_length);
  }
  return path;
}

}  // namespace

std::optional<std::string> GetProcessImageName(uint64_t pid) {
  const std::string process_dir = "/proc/" + std::to_string(pid);
  const std::string exe_link = process_dir + "/exe";
  struct stat info;
  if (stat(exe_link.c_str(), &info) == 0) return WithoutDeletedSuffix(ReadExeLink(exe_link));
  std::ifstream comm(process_dir + "/comm");
  if (!comm.is_open()) return std::nullopt;
  std::string line;
  std::getline(comm, line);
  return line;
}
