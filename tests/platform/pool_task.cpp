/*
 * Lets tests wait for tasks to run and to be destroyed. A PoolTask deletes itself with its last
 * reference, and its destructor arrives at the Countdown it was given, if there is one, which
 * wakes the threads in Wait.
 */
#include "pool_task.h"

#include <chrono>

namespace standin_test {

void Countdown::Arrive() {
  std::lock_guard<std::mutex> lock(mutex_);
  --left_;
  changed_.notify_all();
}

bool Countdown::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked under the lock before sleeping, so arrivals that came earlier are not
  // missed.
  return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return left_ <= 0; });
}

int Countdown::Left() {
  std::lock_guard<std::mutex> lock(mutex_);
  return left_;
}

uint32_t PoolTask::Release() {
  // Keeps the result of the atomic decrement, since the members are gone after the delete.
  const uint32_t left = --references_;
  if (left == 0) {
    delete this;
  }
  return left;
}

HRESULT PoolTask::QueryInterface(const IID& iid, void** out) {
  if (iid != IID_ITask && iid != IID_ISmartUnknown) {
    return NRX_E_NOINTERFACE;
  }
  AddRef();
  *out = static_cast<ITask*>(this);
  return NRX_S_OK;
}

int PoolTask::Run(IThreadPool* pool) {
  work_(pool);
  return 0;
}

PoolTask::~PoolTask() {
  if (released_ != nullptr) {
    released_->Arrive();
  }
}

}  // namespace standin_test
