// The library's own worker pool: a fixed set of threads over one first-in first-out queue.
#ifndef BASE_THREADS_LOCAL_THREAD_POOL_H_
#define BASE_THREADS_LOCAL_THREAD_POOL_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/object/nrx_smart_ptr.h"
#include "nrx_task.h"

// Runs posted tasks on its workers in the order they were posted, one task per worker at a
// time. Stopping releases the queued tasks unrun and waits for the running ones; a stopped
// pool can be started again. A task released unrun learns it only from being destroyed
// without a Run, so that is where a task answers a dropped request (CPostResultTask takes a
// closure for it). Safe for concurrent use. The destructor, and so Stop, may also run on
// one of the pool's own workers (a task that drops the pool's last holder): that worker is
// let go instead of joined and ends once its task is released. A worker must not stop its
// pool while another thread stops it: each would wait for the other.
class CLocalThreadPool {
 public:
  static constexpr int32_t kNeverStarted = -1;
  static constexpr int32_t kStarted = 1;
  static constexpr int32_t kStopped = 3;

  CLocalThreadPool() = default;
  ~CLocalThreadPool();
  CLocalThreadPool(const CLocalThreadPool&) = delete;
  CLocalThreadPool& operator=(const CLocalThreadPool&) = delete;

  // Starts `threads` workers unless the pool is started. Always true; when a thread cannot
  // be made, the workers already started are ended again and std::system_error leaves with
  // the state unchanged.
  bool Start(uint32_t threads);
  // Releases the queued tasks unrun (outside the queue's lock, so their destructors may
  // post again or take other locks) and ends the workers after their current task, unless
  // the pool is stopped. Always true.
  bool Stop();
  // Queues a counted copy of `task`; false, taking nothing, on a stopped pool and on one
  // that a failed Start left without workers. A pool never started keeps what is posted
  // until it is started or stopped.
  bool Post(const _nrx_smart_ptr_t<ITask>& task);
  // kNeverStarted, kStarted or kStopped.
  int32_t GetState() const { return state_; }

 private:
  // Sets the stop flag, wakes the workers and joins each (a worker running this is let go
  // instead), then empties the thread list. Under the state mutex.
  void EndWorkers();
  void WorkerThread();

  std::atomic<bool> stop_{false};
  std::atomic<int32_t> state_{kNeverStarted};
  std::vector<std::thread> threads_;
  std::deque<_nrx_smart_ptr_t<ITask>> tasks_;
  std::mutex queue_mutex_;  // guards tasks_ and the workers' wait
  std::condition_variable wake_up_;
  std::recursive_mutex state_mutex_;  // serialises Start and Stop
};

#endif  // BASE_THREADS_LOCAL_THREAD_POOL_H_
