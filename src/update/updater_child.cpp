#include "update/updater_child.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace {

// argv as the C array that posix_spawn takes; points into `argv`.
std::vector<char*> ArgumentArray(const std::vector<std::string>& argv) {
  std::vector<char*> array;
  for (const std::string& argument : argv) array.push_back(const_cast<char*>(argument.c_str()));
  array.push_back(nullptr);
  return array;
}

// Spawns with stdin from and stderr to /dev/null, stdout to `output_fd` (/dev/null when
// negative), an empty signal mask and SIGUSR2 at its default action. `search_path` selects
// posix_spawnp. Answers 0 or the error number.
int Spawn(const std::vector<std::string>& argv, int output_fd, bool search_path, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return ENOMEM;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  sigset_t empty;
  sigemptyset(&empty);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGUSR2);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> array = ArgumentArray(argv);
  const int error = search_path
                        ? posix_spawnp(pid, array[0], &actions, &attributes, array.data(), environ)
                        : posix_spawn(pid, array[0], &actions, &attributes, array.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// A descriptor that names the process `pid` itself, so that a signal sent through it never
// reaches a later process given the same id; -1 with errno set when the kernel refuses.
int OpenPidDescriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The wait status that waitpid would have given for the reaped child of `info`.
int WaitStatusOf(const siginfo_t& info) {
  switch (info.si_code) {
    case CLD_EXITED:
      return (info.si_status & 0xFF) << 8;
    case CLD_DUMPED:
      return (info.si_status & 0x7F) | 0x80;
    default:
      return info.si_status & 0x7F;
  }
}

}  // namespace

pid_t SpawnWithOutput(const std::vector<std::string>& argv, int output_fd) {
  pid_t pid = -1;
  const int error = Spawn(argv, output_fd, true, &pid);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

pid_t WaitForExit(pid_t pid, int* status) {
  pid_t answer;
  do {
    answer = waitpid(pid, status, 0);
  } while (answer < 0 && errno == EINTR);
  return answer;
}

CUpdaterChild::Outcome CUpdaterChild::Run(const std::vector<std::string>& argv,
                                          const std::atomic<bool>& stop) {
  Outcome outcome;
  pid_t pid = 0;
  int pidfd = -1;
  {
    // A stop that took the lock first has found no child to signal: none may start now.
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop) {
      outcome.spawn_error = ECANCELED;
      return outcome;
    }
    outcome.spawn_error = Spawn(argv, -1, false, &pid);
    if (outcome.spawn_error != 0) return outcome;
    pidfd = OpenPidDescriptor(pid);
    if (pidfd < 0 && errno == ESRCH) {
      // A host that reaps every child took it already; the id may name another process.
      outcome.spawn_error = ECHILD;
      return outcome;
    }
    if (pidfd >= 0 && !IsUnreapedChild(pidfd)) {
      close(pidfd);
      outcome.spawn_error = ECHILD;
      return outcome;
    }
    pid_ = pid;
    pidfd_ = pidfd;
  }
  return pidfd >= 0 ? ReapThroughDescriptor(pidfd, outcome) : ReapById(pid, outcome);
}

bool CUpdaterChild::IsUnreapedChild(int pidfd) {
  siginfo_t info{};
  return waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

CUpdaterChild::Outcome CUpdaterChild::ReapThroughDescriptor(int pidfd, Outcome outcome) {
  // Signals go through the descriptor, which never names another process: the child can be
  // reaped here, without the lock.
  siginfo_t info{};
  int waited;
  do {
    waited = waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED);
  } while (waited != 0 && errno == EINTR);
  // ECHILD: a host that reaps every child (SIGCHLD ignored, or a reaper of its own) took it.
  if (waited != 0)
    outcome.spawn_error = errno;
  else
    outcome.status = WaitStatusOf(info);
  std::lock_guard<std::mutex> lock(mutex_);
  pid_ = 0;
  pidfd_ = -1;
  close(pidfd);
  return outcome;
}

CUpdaterChild::Outcome CUpdaterChild::ReapById(pid_t pid, Outcome outcome) {
  // Waits for the end without reaping, so that the id stays the child's until it is reaped
  // below, under the lock that Signal takes.
  siginfo_t info{};
  int waited;
  do {
    waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  } while (waited != 0 && errno == EINTR);
  const int wait_error = waited != 0 ? errno : 0;

  std::lock_guard<std::mutex> lock(mutex_);
  pid_ = 0;
  if (wait_error != 0) {
    // A host that reaps every child (SIGCHLD ignored, or a reaper of its own) took it.
    outcome.spawn_error = wait_error;
    return outcome;
  }
  if (WaitForExit(pid, &outcome.status) < 0) outcome.spawn_error = errno;
  return outcome;
}

pid_t CUpdaterChild::Running() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pid_;
}

bool CUpdaterChild::Signal(int signal_number) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pid_ <= 0) return false;
  if (pidfd_ >= 0) return syscall(SYS_pidfd_send_signal, pidfd_, signal_number, nullptr, 0) == 0;
  return kill(pid_, signal_number) == 0;
}

bool CUpdaterChild::StillRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pid_ <= 0) return false;
  if (pidfd_ >= 0) {
    // The descriptor turns readable when the process ends, reaped or not.
    pollfd ended{pidfd_, POLLIN, 0};
    return poll(&ended, 1, 0) == 0;
  }
  siginfo_t info{};
  // An ended child that the runner has not yet reaped counts as gone.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}
