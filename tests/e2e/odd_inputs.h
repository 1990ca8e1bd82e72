// Inputs a careless or hostile host hands the library: bytes that end right before a page
// that faults when touched, files that are not regular files or cannot be reached, and a
// thread with the file rights of an unprivileged user.
#ifndef TESTS_E2E_ODD_INPUTS_H_
#define TESTS_E2E_ODD_INPUTS_H_

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace e2e {

// A copy of some bytes whose last byte is the last one before a PROT_NONE page, so that
// reading a single byte past them faults.
class GuardedBytes {
 public:
  GuardedBytes(const void* bytes, size_t size) : size_(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = (size + page - 1) / page + 1;
    length_ = pages * page;
    void* base = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<char*>(base);
    char* guard = base_ + length_ - page;
    if (mprotect(guard, page, PROT_NONE) != 0) return;
    data_ = guard - size;
    std::memcpy(data_, bytes, size);
  }
  ~GuardedBytes() {
    if (base_ != nullptr) munmap(base_, length_);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  // Null when the pages could not be set up.
  const void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char* base_ = nullptr;
  char* data_ = nullptr;
  size_t length_ = 0;
  size_t size_;
};

// A text with its terminating NUL as the last character before the guard page.
template <class Char>
class GuardedText {
 public:
  explicit GuardedText(const std::basic_string<Char>& text)
      : bytes_(text.c_str(), (text.size() + 1) * sizeof(Char)) {}
  const Char* c_str() const { return static_cast<const Char*>(bytes_.data()); }

 private:
  GuardedBytes bytes_;
};

// Files of the kinds a scan path may name besides regular files, made in `dir` (ending in
// '/') and removed with it.
struct OddFiles {
  explicit OddFiles(const std::string& dir)
      : directory(dir + "a-directory"),
        fifo(dir + "a-fifo"),
        socket(dir + "a-socket"),
        loop(dir + "loop-a"),
        dangling(dir + "dangling"),
        unreadable(dir + "unreadable.com") {
    made = mkdir(directory.c_str(), 0755) == 0 && mkfifo(fifo.c_str(), 0644) == 0 &&
           symlink((dir + "loop-b").c_str(), loop.c_str()) == 0 &&
           symlink(loop.c_str(), (dir + "loop-b").c_str()) == 0 &&
           symlink((dir + "nowhere").c_str(), dangling.c_str()) == 0 && BindSocket();
  }
  ~OddFiles() {
    if (socket_fd >= 0) close(socket_fd);
  }
  OddFiles(const OddFiles&) = delete;
  OddFiles& operator=(const OddFiles&) = delete;

  // Makes `unreadable` a file holding `bytes` that only its owner could have read, and
  // that not even its owner may now.
  bool WriteUnreadable(const std::string& bytes) const {
    const int fd = open(unreadable.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return written && chmod(unreadable.c_str(), 0) == 0;
  }

  // Opens the fifo's other end and closes it again, so that a reader blocked in opening it
  // comes free (and then reads its end).
  void FreeFifoReaders() const {
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
  }

  const std::string directory, fifo, socket, loop, dangling, unreadable;
  bool made = false;

 private:
  bool BindSocket() {
    socket_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_fd < 0 || socket.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    return bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
           listen(socket_fd, 1) == 0;
  }

  int socket_fd = -1;
};

// While alive, the calling thread has the file rights of "nobody" (its file-system user
// id only, which is kept per thread): a root thread then loses its right to pass over file
// modes. Works() is false when the rights could not be dropped.
class FileRightsOfNobody {
 public:
  static constexpr uid_t kNobody = 65534;
  FileRightsOfNobody() : previous_(static_cast<uid_t>(setfsuid(kNobody))) {}
  ~FileRightsOfNobody() { setfsuid(previous_); }
  FileRightsOfNobody(const FileRightsOfNobody&) = delete;
  FileRightsOfNobody& operator=(const FileRightsOfNobody&) = delete;

  // Whether `path` (readable by its owner alone, or by nobody) is now out of reach.
  static bool CannotOpen(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
    return fd < 0;
  }

 private:
  uid_t previous_;
};

}  // namespace e2e

#endif  // TESTS_E2E_ODD_INPUTS_H_
