// Starting the test target program and reading what it reports.
#ifndef TESTS_PROCMEM_TARGET_PROCESS_H_
#define TESTS_PROCMEM_TARGET_PROCESS_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

extern char** environ;

namespace procmem_test {

// One run of the target program (its path comes from the build). The report pipe is
// read line by line; the target is killed and reaped when the object goes.
class TargetProcess {
 public:
  TargetProcess() = default;
  TargetProcess(const TargetProcess&) = delete;
  TargetProcess& operator=(const TargetProcess&) = delete;
  ~TargetProcess() { Stop(); }

  // Starts the target program (or a copy of it at `program`) with `options` and waits for
  // "ready"; false when it did not come.
  bool Start(const std::vector<std::string>& options,
             const std::string& program = PROCMEM_TARGET_PATH) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
    read_fd_ = pipe_ends[0];
    const int write_fd = fcntl(pipe_ends[1], F_DUPFD, 100);  // no close-on-exec
    close(pipe_ends[1]);
    std::vector<std::string> words = {program, "--report-fd", std::to_string(write_fd)};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&child_, argv[0], nullptr, nullptr, argv.data(), environ);
    close(write_fd);
    if (spawned != 0) return false;
    std::string line;
    while (ReadLine(&line)) {
      std::istringstream words_of(line);
      std::string key;
      words_of >> key;
      if (key == "ready") {
        words_of >> pid_;
        return true;
      }
      std::string address;
      uint64_t size = 0;
      words_of >> address >> size;
      reports_[key] = {std::strtoull(address.c_str(), nullptr, 16), size};
    }
    return false;
  }

  // The process the target reports from (the grandchild with --double-fork).
  pid_t pid() const { return pid_; }
  // The spawned child itself.
  pid_t child() const { return child_; }
  // Address and size of a reported mapping ("marker", "file", "deleted", "window",
  // "bulk").
  std::pair<uint64_t, uint64_t> Mapping(const std::string& key) const {
    auto found = reports_.find(key);
    return found == reports_.end() ? std::pair<uint64_t, uint64_t>{0, 0} : found->second;
  }

  // Asks for the counts: {SIGUSR1 handled, writer iterations}; {-1, -1} when none came.
  std::pair<long, long> Counts() {
    kill(pid_, SIGUSR2);
    std::string line;
    while (ReadLine(&line)) {
      std::istringstream words(line);
      std::string key;
      long usr1 = -1;
      long writes = -1;
      words >> key >> usr1 >> writes;
      if (key == "counts") return {usr1, writes};
    }
    return {-1, -1};
  }

  // The reaped child's wait status (the grandchild is killed only).
  int Stop() {
    if (pid_ > 0 && pid_ != child_) kill(pid_, SIGKILL);
    int status = -1;
    if (child_ > 0) {
      kill(child_, SIGKILL);
      status = testing_support::WaitForChild(child_, std::chrono::seconds(10));
    }
    if (read_fd_ >= 0) close(read_fd_);
    child_ = pid_ = 0;
    read_fd_ = -1;
    return status;
  }

  // Reaps the child after it ended on its own; its wait status.
  int Reap() {
    const int status = testing_support::WaitForChild(child_, std::chrono::seconds(10));
    if (child_ == pid_) pid_ = 0;
    child_ = 0;
    return status;
  }

 private:
  // One report line, waiting at most 10 s for it.
  bool ReadLine(std::string* line) {
    line->clear();
    for (;;) {
      struct pollfd ready = {read_fd_, POLLIN, 0};
      if (poll(&ready, 1, 10000) <= 0) return false;
      char byte = 0;
      if (read(read_fd_, &byte, 1) != 1) return false;
      if (byte == '\n') return true;
      line->push_back(byte);
    }
  }

  pid_t child_ = 0;
  pid_t pid_ = 0;
  int read_fd_ = -1;
  std::map<std::string, std::pair<uint64_t, uint64_t>> reports_;
};

// A pid that no process has now: that of a target already ended and reaped; 0 when none
// could be started.
inline pid_t GonePid() {
  TargetProcess gone;
  if (!gone.Start({})) return 0;
  const pid_t pid = gone.pid();
  gone.Stop();
  return pid;
}

// The bytes of /proc/PID/mem at `address`; shorter when the range cannot be read whole.
inline std::string ReadProcMem(pid_t pid, uint64_t address, size_t size) {
  std::string bytes(size, '\0');
  const int fd = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  const ssize_t read = pread(fd, bytes.data(), size, static_cast<off_t>(address));
  close(fd);
  bytes.resize(read < 0 ? 0 : static_cast<size_t>(read));
  return bytes;
}

// The state letter of /proc/PID/stat ('R', 'S', 't', 'T', 'Z', ...), or 0.
inline char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close_paren = text.rfind(')');
  return close_paren == std::string::npos || close_paren + 2 >= text.size() ? 0
                                                                            : text[close_paren + 2];
}

// True when `tid` names a thread of `process`. TracerPid names the tracing thread, which
// for a library's reader is not the process's main thread.
inline bool IsThreadOf(pid_t process, int tid) {
  return tid > 0 &&
         access(("/proc/" + std::to_string(process) + "/task/" + std::to_string(tid)).c_str(),
                F_OK) == 0;
}

// The TracerPid of /proc/PID/status (the tracing thread), or -1.
inline int TracerOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 10, "TracerPid:") == 0) return std::atoi(line.c_str() + 10);
  }
  return -1;
}

}  // namespace procmem_test

#endif  // TESTS_PROCMEM_TARGET_PROCESS_H_
