#include "handle_target.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace engines {

namespace {

// Distinguishes the aside files of one process.
std::atomic<uint64_t> aside_counter{0};

bool WriteFully(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// An aside file's name: "." + the name + ".jzsdk-<pid>-<counter>", the copied part of the
// name cut so that the whole stays within NAME_MAX. The pid and the counter alone make it
// unique per attempt.
std::string AsideName(const std::string& name) {
  const std::string suffix =
      ".jzsdk-" + std::to_string(getpid()) + "-" + std::to_string(aside_counter.fetch_add(1));
  const size_t kept = std::min(name.size(), size_t{NAME_MAX} - 1 - suffix.size());
  return "." + name.substr(0, kept) + suffix;
}

}  // namespace

HandleTarget::~HandleTarget() {
  if (file_ >= 0) close(file_);
  if (directory_ >= 0) close(directory_);
}

bool HandleTarget::Open(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..") return false;
  directory_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) return false;
  // O_NONBLOCK: a FIFO put under the name is not waited for; fstat refuses it below.
  file_ = openat(directory_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (file_ < 0 || fstat(file_, &status_) != 0 || !S_ISREG(status_.st_mode)) return false;
  const int flags = fcntl(file_, F_GETFL);
  return flags >= 0 && fcntl(file_, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool HandleTarget::ReadAll(std::string* bytes) const {
  if (Size() > kMaxHandledFileBytes) return false;
  bytes->resize(Size());
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t got =
        pread(file_, &(*bytes)[done], bytes->size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // shrunk meanwhile, or unreadable
    done += static_cast<size_t>(got);
  }
  // A file that grew meanwhile is not the one that was read.
  char extra = 0;
  return pread(file_, &extra, 1, static_cast<off_t>(done)) == 0;
}

bool HandleTarget::NameStillNamesFile() const {
  struct stat now {};
  if (fstatat(directory_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return now.st_dev == status_.st_dev && now.st_ino == status_.st_ino && S_ISREG(now.st_mode);
}

bool HandleTarget::WriteAside(const std::string& bytes, std::string* aside_name) const {
  *aside_name = AsideName(name_);
  // Made private; it gets the original's mode below, once its owner and bytes are in.
  const int fd = openat(directory_, aside_name->c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    aside_name->clear();  // nothing was made
    return false;
  }
  // The owner is kept where the process may set it; elsewhere the file stays the caller's.
  if (fchown(fd, status_.st_uid, status_.st_gid) != 0) (void)fchown(fd, -1, status_.st_gid);
  // The mode is set last: openat's mode passes through the umask, and fchown and writing
  // may clear set-user-ID and set-group-ID.
  const bool written = WriteFully(fd, bytes.data(), bytes.size()) &&
                       fchmod(fd, status_.st_mode & 07777) == 0 && fsync(fd) == 0;
  return close(fd) == 0 && written;
}

void HandleTarget::SyncDirectory() const { fsync(directory_); }

ChangeOutcome HandleTarget::Replace(const std::string& bytes, uint32_t delay_ms) {
  std::string aside;
  if (!WriteAside(bytes, &aside)) {
    if (!aside.empty()) unlinkat(directory_, aside.c_str(), 0);
    return ChangeOutcome::kNotWritten;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  ChangeOutcome outcome = ChangeOutcome::kSwapped;
  if (NameStillNamesFile()) {
    outcome = renameat(directory_, aside.c_str(), directory_, name_.c_str()) == 0
                  ? ChangeOutcome::kDone
                  : ChangeOutcome::kFailed;
  }
  if (outcome != ChangeOutcome::kDone) unlinkat(directory_, aside.c_str(), 0);
  SyncDirectory();
  return outcome;
}

ChangeOutcome HandleTarget::Remove(uint32_t delay_ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  if (!NameStillNamesFile()) return ChangeOutcome::kSwapped;
  if (unlinkat(directory_, name_.c_str(), 0) != 0) return ChangeOutcome::kFailed;
  SyncDirectory();
  return ChangeOutcome::kDone;
}

}  // namespace engines
