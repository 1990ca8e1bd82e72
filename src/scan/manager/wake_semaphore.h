// A counting semaphore that wakes the task monitor's thread.
#ifndef SCAN_MANAGER_WAKE_SEMAPHORE_H_
#define SCAN_MANAGER_WAKE_SEMAPHORE_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Starts at 0. Post adds one and wakes one waiter, PostAll adds one and wakes every waiter,
// Wait blocks until the count is positive and takes one. The count is tested and changed
// under the mutex, so no post is lost. Safe for concurrent use.
class CWakeSemaphore {
 public:
  void Post() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    wake_up_.notify_one();
  }
  void PostAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    wake_up_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_up_.wait(lock, [this] { return count_ > 0; });
    --count_;
  }

 private:
  uint64_t count_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_up_;
};

#endif  // SCAN_MANAGER_WAKE_SEMAPHORE_H_
