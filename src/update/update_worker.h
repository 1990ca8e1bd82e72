// The worker thread that both update handlers share: a wait, then one update pass, again
// and again until stopped.
#ifndef UPDATE_UPDATE_WORKER_H_
#define UPDATE_UPDATE_WORKER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Waits "first_autoupdate_time_limit" seconds after Start, then runs the pass, then waits
// "autoupdate_interval" seconds (read again after every pass) before the next. A missing or
// negative setting counts as its default (600 and 1800 s).
class CUpdateWorker {
 public:
  CUpdateWorker() = default;
  // REQUIRES: stopped (Stop) when it had been started.
  ~CUpdateWorker() = default;
  CUpdateWorker(const CUpdateWorker&) = delete;
  CUpdateWorker& operator=(const CUpdateWorker&) = delete;

  // Clears the stop flag and starts the thread running `pass` after each wait. Does nothing
  // while a thread of an earlier Start is running.
  void Start(std::function<void()> pass);
  // Sets the stop flag; a wait that follows ends at once and no further pass starts.
  void RequestStop();
  // Sets the stop flag, wakes the thread and joins it when it was started.
  void Stop();
  // The stop flag; safe from any thread.
  bool Stopping() const { return stop_; }
  const std::atomic<bool>& StopFlag() const { return stop_; }

  // The first wait, and the wait after a pass (`current` when the setting gives nothing).
  static uint64_t FirstWait();
  static uint64_t NextWait(uint64_t current);

 private:
  void Run();

  std::atomic<bool> stop_{false};
  uint64_t wait_seconds_ = 0;
  std::function<void()> pass_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

#endif  // UPDATE_UPDATE_WORKER_H_
