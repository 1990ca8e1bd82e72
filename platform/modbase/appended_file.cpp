/*
 * One stat of the path per line decides both whether the file is moved aside first and whether the
 * held descriptor can be used again before the line is written.
 */
#include "appended_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace standin {

AppendedFile::~AppendedFile() { Close(); }

bool AppendedFile::Append(const std::string& path, const std::string& line, int32_t max_size) {
  struct stat status;
  bool exists = stat(path.c_str(), &status) == 0;
  // With max_size 100, a 90-byte file still takes a 10-byte line but is renamed before an 11-byte
  // one.
  if (exists && max_size > 0 && status.st_size != 0 &&
      static_cast<uint64_t>(status.st_size) + line.size() > static_cast<uint64_t>(max_size)) {
    if (std::rename(path.c_str(), (path + ".1").c_str()) != 0) return false;
    // The descriptor still names the renamed file, so this makes the check below fail and Open
    // create a new one.
    exists = false;
  }
  const bool same_file = descriptor_ >= 0 && exists && path == path_ && status.st_dev == device_ &&
                         status.st_ino == inode_;
  if (!same_file && !Open(path)) return false;
  return write(descriptor_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

bool AppendedFile::Open(const std::string& path) {
  Close();
  descriptor_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  struct stat status;
  if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) {
    Close();
    return false;
  }
  path_ = path;
  device_ = status.st_dev;
  inode_ = status.st_ino;
  return true;
}

void AppendedFile::Close() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
}

}  // namespace standin
