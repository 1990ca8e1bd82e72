// A count-down latch for tests that hand events between threads. Waits are bounded by a
// generous limit so that a fault ends a test as a failure instead of a hang; the limit is
// never what a test measures.
#ifndef TESTS_SUPPORT_TEST_LATCH_H_
#define TESTS_SUPPORT_TEST_LATCH_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing_support {

constexpr std::chrono::seconds kGenerousWait{30};

class Latch {
 public:
  explicit Latch(int count = 1) : count_(count) {}

  void CountDown() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ > 0 && --count_ == 0) zero_.notify_all();
  }
  // True once the count is 0; false when the generous limit passed first.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return zero_.wait_for(lock, kGenerousWait, [this] { return count_ == 0; });
  }
  bool IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ == 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  int count_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TEST_LATCH_H_
