// The one run of the external updater program that is going on, and the only process that
// the update handler ever signals.
#ifndef UPDATE_UPDATER_CHILD_H_
#define UPDATE_UPDATER_CHILD_H_

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// Spawns a program directly (no shell), with its output on /dev/null, an empty signal mask
// and SIGUSR2 at its default action, and waits for it. While it runs, Signal reaches it
// through a pidfd, which names that process and no later one with its id, so a host that
// reaps every child cannot turn a signal onto another process. Where the kernel refuses
// pidfd_open the child is reaped under the lock that Signal takes, so no signal of ours
// goes to an id the runner has reaped.
class CUpdaterChild {
 public:
  // What one run gave.
  struct Outcome {
    int spawn_error = 0;  // errno of a failed spawn or wait; 0 when `status` holds
    int status = 0;       // the wait status
  };

  // Runs `argv` (argv[0] is the program path) unless `stop` is set once the lock is taken,
  // and waits for it to end. A stop refused: spawn_error ECANCELED.
  Outcome Run(const std::vector<std::string>& argv, const std::atomic<bool>& stop);

  // The running child's id, 0 when no run is going on.
  pid_t Running();
  // Sends `signal_number` to the running child; false when none runs or it has ended.
  bool Signal(int signal_number);
  // True while the child runs and has not yet ended.
  bool StillRunning();

 private:
  // Whether the pidfd names a child of this process that nobody has reaped.
  static bool IsUnreapedChild(int pidfd);
  // Waits for the child's end and reaps it: through its pidfd (closed here), or by id.
  Outcome ReapThroughDescriptor(int pidfd, Outcome outcome);
  Outcome ReapById(pid_t pid, Outcome outcome);

  std::mutex mutex_;
  pid_t pid_ = 0;
  int pidfd_ = -1;  // the running child's pidfd; -1 without a run or a pidfd
};

// Spawns `argv` through PATH (posix_spawnp) with its standard output on `output_fd` and its
// error output on /dev/null; the child's id, or -1 with errno set.
pid_t SpawnWithOutput(const std::vector<std::string>& argv, int output_fd);

// waitpid retried on EINTR; the id or -1.
pid_t WaitForExit(pid_t pid, int* status);

#endif  // UPDATE_UPDATER_CHILD_H_
