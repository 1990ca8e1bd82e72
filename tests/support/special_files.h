// Files that are not regular files, for the tests that hand them to a reader: a FIFO that
// nobody writes (its open would wait for good), a device that never ends and a bound UNIX
// socket; sparse files of a chosen size, which take almost nothing on disk; and a bounded
// wait that tells a call that returns from one that hangs, on a thread or in a child process.
#ifndef TESTS_SUPPORT_SPECIAL_FILES_H_
#define TESTS_SUPPORT_SPECIAL_FILES_H_

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// One file that is not a regular file: what it is, and its path.
struct SpecialFile {
  const char* kind;
  std::string path;
};

// A FIFO and a bound socket made in `dir` (ending in '/'), and /dev/zero; the socket is
// closed and both files are removed when the holder goes.
class SpecialFiles {
 public:
  explicit SpecialFiles(const std::string& dir) {
    const std::string fifo = dir + "fifo";
    if (mkfifo(fifo.c_str(), 0600) == 0) files_.push_back({"fifo", fifo});
    files_.push_back({"device", "/dev/zero"});
    const std::string socket_path = dir + "socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket_ >= 0 && socket_path.size() < sizeof(address.sun_path)) {
      std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
      if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
          listen(socket_, 1) == 0)
        files_.push_back({"socket", socket_path});
    }
  }
  ~SpecialFiles() {
    if (socket_ >= 0) close(socket_);
    for (const SpecialFile& file : files_)
      if (file.path.rfind("/dev/", 0) != 0) unlink(file.path.c_str());
  }
  SpecialFiles(const SpecialFiles&) = delete;
  SpecialFiles& operator=(const SpecialFiles&) = delete;

  // All three when they could be made; a test asserts on complete().
  const std::vector<SpecialFile>& all() const { return files_; }
  bool complete() const { return files_.size() == 3; }

 private:
  std::vector<SpecialFile> files_;
  int socket_ = -1;
};

// Writes a sparse file of `size` bytes at `path`: `head` at its start, `tail` ending at its
// end, and a hole (zero bytes that take no disk space) between them. False on a failure.
inline bool WriteSparseFile(const std::string& path, uint64_t size, const std::string& head,
                            const std::string& tail = "") {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                 pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                 pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
                     static_cast<ssize_t>(tail.size());
  return close(fd) == 0 && written;
}

// How long a call on a file may take before the test takes it for a hang. A call that is
// answered at once without the open's guard never returns at all, so the bound can be
// generous enough for a sanitizer build on a loaded machine.
constexpr std::chrono::seconds kHangLimit{30};

// Runs `call` on a thread of its own and answers whether it returned within `kHangLimit`.
// A call that hangs is left behind, still blocked; the test has failed by then. `call`
// must therefore own (capture by value) what it uses.
inline bool ReturnsInTime(std::function<void()> call) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([done, call = std::move(call)] {
    call();
    done->set_value();
  }).detach();
  return finished.wait_for(kHangLimit) == std::future_status::ready;
}

// Runs `call` in a forked child and answers what it returned (0-255), or nothing when the
// child did not end within `kHangLimit` (it is killed then) or did not end by returning. For
// a call whose hang would also block the test's own process, such as one that holds a lock
// the test's teardown takes. The child leaves by _exit, so no exit-time teardown runs there;
// fork before the process starts threads that the call's locks depend on.
inline std::optional<int> AnswerOfChildInTime(const std::function<int()>& call) {
  const pid_t child = fork();
  if (child == 0) _exit(call() & 0xFF);
  if (child < 0) return std::nullopt;
  const auto give_up = std::chrono::steady_clock::now() + kHangLimit;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (ended != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_SPECIAL_FILES_H_
