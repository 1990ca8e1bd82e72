// An update callback that records the codes it is given, on whatever thread.
#ifndef TESTS_UPDATE_UPDATE_CODE_RECORDER_H_
#define TESTS_UPDATE_UPDATE_CODE_RECORDER_H_

#include <condition_variable>
#include <mutex>
#include <vector>

#include "jzsdk/jzsdk.h"
#include "test_latch.h"

namespace testing_support {

class UpdateCodeRecorder final : public ISDKUpdateCallback {
 public:
  bool OnUpdate(int module) override {
    std::lock_guard<std::mutex> lock(mutex_);
    codes_.push_back(module);
    changed_.notify_all();
    return true;
  }
  // Waits, within the generous limit, for `count` codes; the codes seen.
  std::vector<int> WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kGenerousWait, [&] { return codes_.size() >= count; });
    return codes_;
  }
  std::vector<int> Codes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return codes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> codes_;
};

}  // namespace testing_support

#endif  // TESTS_UPDATE_UPDATE_CODE_RECORDER_H_
