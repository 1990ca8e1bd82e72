#include "api/answer_threads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::mutex running_mutex;
std::condition_variable none_running;
int running = 0;
// The answer threads that have started and not yet ended, so that a wait made on one of
// them (a host releasing the library from its callback) does not wait for itself.
std::vector<std::thread::id> answering;

bool IsAnswerThread(std::thread::id id) {
  return std::find(answering.begin(), answering.end(), id) != answering.end();
}

void RunSwallowing(const std::function<void()>& answer) noexcept {
  try {
    answer();
  } catch (...) {
    // An answer never takes its thread down.
  }
}

// `listed`: the calling thread is an answer thread ending, which leaves the list too.
void CountEnd(bool listed) noexcept {
  std::lock_guard<std::mutex> lock(running_mutex);
  if (listed) {
    auto self = std::find(answering.begin(), answering.end(), std::this_thread::get_id());
    if (self != answering.end()) answering.erase(self);
  }
  --running;
  none_running.notify_all();
}

}  // namespace

void RunOnAnswerThread(const std::function<void()>& answer) noexcept {
  {
    std::lock_guard<std::mutex> lock(running_mutex);
    ++running;
  }
  try {
    std::thread([answer = std::function<void()>(answer)]() mutable {
      try {
        std::lock_guard<std::mutex> lock(running_mutex);
        answering.push_back(std::this_thread::get_id());
      } catch (...) {
        // Unlisted, a wait made from this answer would only wait for it too.
      }
      RunSwallowing(answer);
      answer = nullptr;  // what the answer holds goes before the count drops
      CountEnd(true);
    }).detach();
    return;
  } catch (...) {
    // No thread (or no memory for its copy of the answer): answer here instead.
  }
  CountEnd(false);
  RunSwallowing(answer);
}

bool WaitForAnswerThreads(std::chrono::milliseconds limit) noexcept {
  try {
    std::unique_lock<std::mutex> lock(running_mutex);
    const int self = IsAnswerThread(std::this_thread::get_id()) ? 1 : 0;
    return none_running.wait_for(lock, limit, [self] { return running == self; });
  } catch (...) {
    return false;
  }
}
