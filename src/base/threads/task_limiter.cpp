#include "base/threads/task_limiter.h"

#include "base/logging/logger.h"

CTaskLimiter::CTaskLimiter(int limit) : enabled_(limit > 0), available_(limit), limit_(limit) {}

bool CTaskLimiter::Acquire() {
  if (!enabled_) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  if (shut_down_) return false;
  if (--available_ >= 0) return true;
  CLogStream<LOG_DEBUG>() << L"Tasks over the specified size[" << limit_ << L"]\n";
  ++waiting_;
  // Only a handed-over slot or the shutdown ends the wait; any other wake-up waits again.
  wake_up_.wait(lock, [this] { return handed_over_ > 0 || shut_down_; });
  --waiting_;
  if (shut_down_) {
    ++available_;                              // this caller no longer waits
    if (waiting_ == 0) wake_up_.notify_all();  // Shutdown waits for the last one
    return false;
  }
  --handed_over_;
  return true;
}

void CTaskLimiter::Release() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (++available_ <= 0) {
    ++handed_over_;
    wake_up_.notify_one();
  }
}

void CTaskLimiter::Shutdown() {
  std::unique_lock<std::mutex> lock(mutex_);
  shut_down_ = true;
  wake_up_.notify_all();
  wake_up_.wait(lock, [this] { return waiting_ == 0; });
}
