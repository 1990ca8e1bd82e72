#include "api/answer_threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::mutex running_mutex;
std::condition_variable none_running;
int running = 0;

void RunSwallowing(const std::function<void()>& answer) noexcept {
  try {
    answer();
  } catch (...) {
    // An answer never takes its thread down.
  }
}

void CountEnd() noexcept {
  std::lock_guard<std::mutex> lock(running_mutex);
  if (--running == 0) none_running.notify_all();
}

}  // namespace

void RunOnAnswerThread(const std::function<void()>& answer) noexcept {
  {
    std::lock_guard<std::mutex> lock(running_mutex);
    ++running;
  }
  try {
    std::thread([answer = std::function<void()>(answer)]() mutable {
      RunSwallowing(answer);
      answer = nullptr;  // what the answer holds goes before the count drops
      CountEnd();
    }).detach();
    return;
  } catch (...) {
    // No thread (or no memory for its copy of the answer): answer here instead.
  }
  CountEnd();
  RunSwallowing(answer);
}

bool WaitForAnswerThreads(std::chrono::milliseconds limit) noexcept {
  try {
    std::unique_lock<std::mutex> lock(running_mutex);
    return none_running.wait_for(lock, limit, [] { return running == 0; });
  } catch (...) {
    return false;
  }
}
