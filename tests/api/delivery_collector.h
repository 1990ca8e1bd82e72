// Collects what asynchronous requests deliver, with the thread each answer came on.
#ifndef TESTS_API_DELIVERY_COLLECTOR_H_
#define TESTS_API_DELIVERY_COLLECTOR_H_

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_latch.h"

namespace testing_support {

// What one answer carried.
struct Delivered {
  bool has_answer = false;  // a result or record, not null
  long status = -1;
  std::string path;
  std::thread::id thread = std::this_thread::get_id();
};

// A callback adds each answer; the test waits for the expected count, then reads.
class DeliveryCollector {
 public:
  explicit DeliveryCollector(int expected) : latch_(expected) {}

  void Add(Delivered delivered) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      delivered_.push_back(std::move(delivered));
    }
    latch_.CountDown();
  }
  bool Wait() { return latch_.Wait(); }
  std::vector<Delivered> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
  }

 private:
  Latch latch_;
  std::mutex mutex_;
  std::vector<Delivered> delivered_;
};

}  // namespace testing_support

#endif  // TESTS_API_DELIVERY_COLLECTOR_H_
