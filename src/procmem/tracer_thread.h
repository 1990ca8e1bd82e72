// Running a ptrace parse on a thread of its own.
#ifndef PROCMEM_TRACER_THREAD_H_
#define PROCMEM_TRACER_THREAD_H_

#include <sys/types.h>

#include <functional>

// Runs `parse`, which makes every ptrace request of one parse of `target`, on a new thread
// and answers its answer once that thread has ended and the kernel has detached `target`
// from it. A tracee that never stopped cannot be detached with PTRACE_DETACH; the end of
// its tracer detaches it and drops the interrupt still pending, so the target is left
// untraced on every way out, and no thread of the host stays its tracer. An exception of
// `parse` is thrown again here. False when the thread cannot be started.
bool RunOnTracerThread(pid_t target, const std::function<bool()>& parse);

#endif  // PROCMEM_TRACER_THREAD_H_
