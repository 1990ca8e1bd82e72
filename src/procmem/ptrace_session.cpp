#include "procmem/ptrace_session.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <thread>

#include "base/logging/logger.h"
#include "procmem/proc_status.h"

namespace {

constexpr std::chrono::seconds kStopBound{5};
constexpr std::chrono::microseconds kPollInterval{200};

// The parent named in /proc/PID/status, or 0.
pid_t ParentOf(pid_t pid) {
  return static_cast<pid_t>(ReadProcStatusField(pid, "PPid:").value_or(0));
}

}  // namespace

bool CPtraceSession::Attach() {
  if (ptrace(PTRACE_SEIZE, pid_, nullptr, nullptr) == -1) {
    const int error = errno;
    std::cout << "attch failed " << error << std::endl;
    return false;
  }
  attached_ = true;
  attached_at_ = std::chrono::steady_clock::now();
  parent_ = ParentOf(pid_);
  return true;
}

CPtraceSession::~CPtraceSession() {
  if (!attached_) return;
  Detach();
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - attached_at_);
  CLogStream<LOG_DEBUG>() << L"pid[" << pid_ << L"],parse spen[" << spent.count() << L"]" << L"\n";
}

bool CPtraceSession::WaitForStop() {
  ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr);
  const auto give_up = std::chrono::steady_clock::now() + kStopBound;
  for (;;) {
    ConsumeStopReport();
    int signal = 0;
    switch (Inspect(&signal)) {
      case TraceState::kStopped:
        return true;
      case TraceState::kSignalStopped:
        // The signal goes on to the target; the interrupt is asked for again behind it.
        ptrace(PTRACE_CONT, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr);
        break;
      case TraceState::kGone:
        return false;
      case TraceState::kRunning:
        break;
    }
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

CPtraceSession::TraceState CPtraceSession::Inspect(int* signal) const {
  // The stop's signal information is there only while the target is stopped for this
  // tracer, whoever took the stop report.
  siginfo_t info = {};
  if (ptrace(PTRACE_GETSIGINFO, pid_, nullptr, &info) == 0) {
    if ((info.si_code >> 8) == PTRACE_EVENT_STOP) return TraceState::kStopped;
    *signal = info.si_signo;
    return TraceState::kSignalStopped;
  }
  // A group stop reported without signal information.
  if (errno == EINVAL) return TraceState::kStopped;
  return HasEnded() ? TraceState::kGone : TraceState::kRunning;
}

bool CPtraceSession::HasEnded() const {
  // WNOWAIT: the exit is looked at and left for whoever reaps it. A tracer's wait also
  // reports the tracee's stops, whatever it asks for, so only an exit code counts.
  siginfo_t info = {};
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT | __WALL) == 0 &&
      info.si_pid == pid_ &&
      (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)) {
    return true;
  }
  return kill(pid_, 0) == -1 && errno == ESRCH;
}

void CPtraceSession::ConsumeStopReport() const {
  siginfo_t info = {};
  waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG | __WALL);
}

void CPtraceSession::Detach() const {
  const auto give_up = std::chrono::steady_clock::now() + kStopBound;
  for (;;) {
    ConsumeStopReport();
    int signal = 0;
    switch (Inspect(&signal)) {
      case TraceState::kStopped:
        if (ptrace(PTRACE_DETACH, pid_, nullptr, nullptr) == 0) return;
        break;
      case TraceState::kSignalStopped:
        if (ptrace(PTRACE_DETACH, pid_, nullptr,
                   reinterpret_cast<void*>(static_cast<long>(signal))) == 0) {
          return;
        }
        break;
      case TraceState::kGone:
        // An ended tracee is seen by its tracer only: taking its exit hands it on to its
        // parent. The exit of this process's own child is left for this process.
        if (parent_ != getpid()) {
          siginfo_t info = {};
          waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | __WALL);
        }
        return;
      case TraceState::kRunning:
        // Only a stopped tracee can be detached.
        ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr);
        break;
    }
    if (std::chrono::steady_clock::now() > give_up) return;
    std::this_thread::sleep_for(kPollInterval);
  }
}
