#include "record_handler.h"

#include <condition_variable>
#include <mutex>

namespace jzscan {
namespace {

// One asynchronous handling's answer.
struct Waiter {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
};

// The record that comes back is the caller's own: it is not freed here.
void Answered(ScanResultRecord*, void* user) {
  Waiter* waiter = static_cast<Waiter*>(user);
  std::lock_guard<std::mutex> lock(waiter->mutex);
  waiter->done = true;
  waiter->answered.notify_all();
}

}  // namespace

long RecordHandler::Handle(ScanResultRecord* record) const {
  if (!asynchronous_) return SyncHandle(record);
  Waiter waiter;
  ASyncHandle(record, &Answered, &waiter);
  std::unique_lock<std::mutex> lock(waiter.mutex);
  waiter.answered.wait(lock, [&waiter] { return waiter.done; });
  return 0;
}

}  // namespace jzscan
