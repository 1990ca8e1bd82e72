#include "procmem/tracer_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "procmem/proc_status.h"

namespace {

// The kernel detaches a dead thread's tracees a moment after a join has returned (the join
// wakes when the thread's memory goes, before its exit is complete); this bounds the wait.
constexpr std::chrono::seconds kDetachBound{5};
constexpr std::chrono::microseconds kPollInterval{200};

void WaitUntilNotTracedBy(pid_t target, pid_t tracer) {
  const auto give_up = std::chrono::steady_clock::now() + kDetachBound;
  while (ReadProcStatusField(target, "TracerPid:") == tracer) {
    if (std::chrono::steady_clock::now() > give_up) return;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

bool RunOnTracerThread(pid_t target, const std::function<bool()>& parse) {
  bool parsed = false;
  pid_t tracer = 0;
  std::exception_ptr failure;
  try {
    std::thread worker([&] {
      tracer = static_cast<pid_t>(syscall(SYS_gettid));
      try {
        parsed = parse();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    worker.join();
  } catch (const std::system_error&) {
    return false;  // the caller logs the failed parse
  }
  WaitUntilNotTracedBy(target, tracer);
  if (failure) std::rethrow_exception(failure);
  return parsed;
}
