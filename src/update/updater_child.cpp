#include "update/updater_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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
  {
    // A stop that took the lock first has found no child to signal: none may start now.
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop) {
      outcome.spawn_error = ECANCELED;
      return outcome;
    }
    outcome.spawn_error = Spawn(argv, -1, false, &pid);
    if (outcome.spawn_error != 0) return outcome;
    pid_ = pid;
  }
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
  return pid_ > 0 && kill(pid_, signal_number) == 0;
}

bool CUpdaterChild::StillRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pid_ <= 0) return false;
  siginfo_t info{};
  // An ended child that the runner has not yet reaped counts as gone.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}
