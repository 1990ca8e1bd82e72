// Bounds the number of asynchronous requests in flight.
#ifndef BASE_THREADS_TASK_LIMITER_H_
#define BASE_THREADS_TASK_LIMITER_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Gives out at most `limit` slots at a time: a caller takes one with Acquire before it
// queues a request, waiting while none is free, and the request's completion gives it back
// with Release. A limit of 0 or below switches the limiter off: nothing is counted and
// nobody waits. Shutdown, which the owner calls before it replaces or destroys the
// limiter, sends every waiting caller and every later one away without a slot.
// Safe for concurrent use.
class CTaskLimiter {
 public:
  explicit CTaskLimiter(int limit);
  // REQUIRES: nobody waits in Acquire (Shutdown has returned, or nobody ever waited).
  ~CTaskLimiter() = default;
  CTaskLimiter(const CTaskLimiter&) = delete;
  CTaskLimiter& operator=(const CTaskLimiter&) = delete;

  // Takes a slot, waiting while none is free. True when the caller may queue its request
  // (it holds a slot, or the limiter is off); false after Shutdown: the caller holds no
  // slot, answers its request itself and does not call Release.
  bool Acquire();
  // Gives a slot back, handing it to one waiting caller when there is one. A Release
  // without a matching Acquire raises the free slots above the limit.
  void Release();
  // Wakes every waiting caller with false, makes every later Acquire answer false at once,
  // and returns once no caller waits any more.
  void Shutdown();

 private:
  const bool enabled_;
  int32_t available_;  // free slots; below zero, its magnitude is the number of waiters
  const int32_t limit_;
  std::mutex mutex_;  // guards the members below and available_
  std::condition_variable wake_up_;
  int32_t handed_over_ = 0;  // slots Release gave to waiters that have not taken them yet
  int32_t waiting_ = 0;      // callers inside the wait
  bool shut_down_ = false;
};

#endif  // BASE_THREADS_TASK_LIMITER_H_
