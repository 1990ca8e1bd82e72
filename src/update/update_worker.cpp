#include "update/update_worker.h"

#include <chrono>
#include <utility>

#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"

namespace {

constexpr uint64_t kDefaultFirstWait = 600;
constexpr uint64_t kDefaultInterval = 1800;

// The setting's value into `seconds` when the getter gives one: a negative value counts as
// `default_value` (taken as unsigned it would be a wait of centuries, or none at all). False,
// `seconds` unchanged, when the getter gives nothing.
bool ReadWait(bool (CJzConfHelper::*get)(int32_t&) const, uint64_t default_value,
              uint64_t& seconds) {
  CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
  int32_t value = 0;
  if (settings == nullptr || !(settings->*get)(value)) return false;
  seconds = value < 0 ? default_value : static_cast<uint64_t>(value);
  return true;
}

}  // namespace

uint64_t CUpdateWorker::FirstWait() {
  uint64_t seconds = kDefaultFirstWait;
  ReadWait(&CJzConfHelper::GetFirstAutoUpdateTimeLimit, kDefaultFirstWait, seconds);
  return seconds;
}

uint64_t CUpdateWorker::NextWait(uint64_t current) {
  ReadWait(&CJzConfHelper::GetAutoUpdateInterval, kDefaultInterval, current);
  return current;
}

void CUpdateWorker::Start(std::function<void()> pass) {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  wait_seconds_ = FirstWait();
  pass_ = std::move(pass);
  thread_ = std::thread(&CUpdateWorker::Run, this);
}

void CUpdateWorker::RequestStop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;
}

void CUpdateWorker::Stop() {
  RequestStop();
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CUpdateWorker::Run() {
  while (!stop_) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Waits of up to 2^31 s fit the clock; longer ones are never asked for.
      wake_.wait_for(lock, std::chrono::seconds(wait_seconds_), [this] { return stop_.load(); });
    }
    if (stop_) break;
    pass_();
    wait_seconds_ = NextWait(wait_seconds_);
  }
}
