// Read-only folders that hold for root too: the file-permission overrides
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) taken out of the calling thread's effective
// capabilities for the life of an object. Capabilities belong to a thread, so the rest of
// the process keeps its rights; the permitted set keeps both, so they come back at the end.
// For a user without those capabilities nothing changes, and modes apply anyway.
#ifndef TESTS_SUPPORT_FILE_RIGHTS_DROP_H_
#define TESTS_SUPPORT_FILE_RIGHTS_DROP_H_

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace testing_support {

class FileRightsDrop {
 public:
  FileRightsDrop() {
    if (!Capabilities(SYS_capget, saved_)) {
      error_ = std::string("capget: ") + std::strerror(errno);
      return;
    }
    __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
    dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (!Capabilities(SYS_capset, dropped)) {
      error_ = std::string("capset: ") + std::strerror(errno);
      return;
    }
    dropped_ = true;
  }
  ~FileRightsDrop() {
    if (dropped_) Capabilities(SYS_capset, saved_);
  }
  FileRightsDrop(const FileRightsDrop&) = delete;
  FileRightsDrop& operator=(const FileRightsDrop&) = delete;

  // Empty when this thread now cannot make a file in `read_only_folder` (a folder whose mode
  // grants no write); otherwise why a read-only view cannot be had here, for a skip message.
  std::string Refusal(const std::string& read_only_folder) const {
    if (!dropped_) return "the file-permission overrides cannot be dropped: " + error_;
    const std::string probe = read_only_folder + "/.write-probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::string();
    close(fd);
    unlink(probe.c_str());
    return "a folder without write permission still takes new files here";
  }

 private:
  // capget or capset (`call`) on the calling thread.
  static bool Capabilities(long call, __user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(call, &header, data) == 0;
  }

  __user_cap_data_struct saved_[2] = {};
  bool dropped_ = false;
  std::string error_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_FILE_RIGHTS_DROP_H_
