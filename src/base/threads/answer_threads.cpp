#include "base/threads/answer_threads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// What the answer threads share. Built in static storage on first use and never destroyed:
// a detached answer thread may still be leaving while the host's exit runs the destructors
// of static objects, and it must find its count and list intact then.
struct AnswerThreadState {
  std::mutex running_mutex;
  std::condition_variable none_running;
  int running = 0;
  // The answer threads that have started and not yet ended, so that a wait made on one of
  // them (a host releasing the library from its callback) does not wait for itself.
  std::vector<std::thread::id> answering;
};

AnswerThreadState& State() noexcept {
  alignas(AnswerThreadState) static unsigned char storage[sizeof(AnswerThreadState)];
  static AnswerThreadState* const state = new (storage) AnswerThreadState;
  return *state;
}

bool IsAnswerThread(std::thread::id id) {
  const std::vector<std::thread::id>& answering = State().answering;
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
  AnswerThreadState& state = State();
  std::lock_guard<std::mutex> lock(state.running_mutex);
  if (listed) {
    auto& answering = state.answering;
    auto self = std::find(answering.begin(), answering.end(), std::this_thread::get_id());
    if (self != answering.end()) answering.erase(self);
  }
  --state.running;
  state.none_running.notify_all();
}

}  // namespace

void RunOnAnswerThread(const std::function<void()>& answer) noexcept {
  {
    AnswerThreadState& state = State();
    std::lock_guard<std::mutex> lock(state.running_mutex);
    ++state.running;
  }
  try {
    std::thread([answer = std::function<void()>(answer)]() mutable {
      try {
        AnswerThreadState& state = State();
        std::lock_guard<std::mutex> lock(state.running_mutex);
        state.answering.push_back(std::this_thread::get_id());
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
    AnswerThreadState& state = State();
    std::unique_lock<std::mutex> lock(state.running_mutex);
    const int self = IsAnswerThread(std::this_thread::get_id()) ? 1 : 0;
    return state.none_running.wait_for(lock, limit,
                                       [&state, self] { return state.running == self; });
  } catch (...) {
    return false;
  }
}
