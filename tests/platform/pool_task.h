// Tasks and rendezvous for the worker pool tests.
#ifndef TESTS_PLATFORM_POOL_TASK_H_
#define TESTS_PLATFORM_POOL_TASK_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "nrx_task.h"

namespace standin_test {

// Counts arrivals down from `expected`; Wait returns once all have arrived. Waits give up
// after a minute and answer false, so a pool that never runs a task fails the test instead
// of hanging it.
class Countdown {
 public:
  explicit Countdown(int expected) : left_(expected) {}
  void Arrive();
  bool Wait();
  // Arrivals still missing; negative when more came than expected.
  int Left();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int left_;
};

// A counted task that calls `work` with the pool it runs on and arrives at `*released`
// (when given) as its last reference goes. Created with one reference.
class PoolTask final : public ITask {
 public:
  explicit PoolTask(std::function<void(IThreadPool*)> work, Countdown* released = nullptr)
      : work_(std::move(work)), released_(released) {}

  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  int Run(IThreadPool* pool) override;

 private:
  ~PoolTask();

  std::function<void(IThreadPool*)> work_;
  Countdown* released_;
  std::atomic<uint32_t> references_{1};
};

}  // namespace standin_test

#endif  // TESTS_PLATFORM_POOL_TASK_H_
