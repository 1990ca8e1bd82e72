// Stopping one thread of a target with ptrace for the time of a copy.
#ifndef PROCMEM_PTRACE_SESSION_H_
#define PROCMEM_PTRACE_SESSION_H_

#include <sys/types.h>

#include <chrono>

// Seizes the thread `pid` names (no signal is queued), stops it with PTRACE_INTERRUPT and,
// on destruction, detaches it and logs how long the parse took ("parse spen", level 25).
// A signal that arrives before the stop is passed on, not swallowed; a target stopped
// before the attach is stopped again after it; an exit is never reaped from the target's
// parent when that parent is this process. REQUIRES: every call, the destructor included,
// on the thread that called Attach.
class CPtraceSession {
 public:
  explicit CPtraceSession(pid_t pid) : pid_(pid) {}
  ~CPtraceSession();
  CPtraceSession(const CPtraceSession&) = delete;
  CPtraceSession& operator=(const CPtraceSession&) = delete;

  // PTRACE_SEIZE; a refusal writes "attch failed " and errno to standard output and
  // answers false.
  bool Attach();
  // Stops the target and waits, at most 5 s, until it is stopped for this session; false
  // at the bound or when the target ended.
  bool WaitForStop();

 private:
  // Where the target stands, as this tracer sees it.
  enum class TraceState {
    kStopped,        // in an interrupt or group stop: its memory may be read
    kSignalStopped,  // stopped to receive `*signal`, which must be passed on
    kRunning,        // not stopped (or its state cannot be asked for yet)
    kGone,           // ended
  };

  TraceState Inspect(int* signal) const;
  bool HasEnded() const;
  // Takes a pending stop report of the target, so that none waits for its parent later.
  void ConsumeStopReport() const;
  // Detaches, passing on a pending signal, within the bound; an ended target that is not
  // this process's child is released to its parent.
  void Detach() const;

  pid_t pid_;
  bool attached_ = false;
  pid_t parent_ = 0;  // the target's parent at the attach
  std::chrono::steady_clock::time_point attached_at_;
};

#endif  // PROCMEM_PTRACE_SESSION_H_
