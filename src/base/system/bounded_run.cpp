/*
 * Lends a step its own thread while the caller waits on a shared flag.
 */
#include "base/system/bounded_run.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace Base {
namespace {

// Shared with the runner, which may outlive the wait.
struct RunState {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
};

}  // namespace

bool RunWithin(std::chrono::milliseconds limit, std::function<void()> step) noexcept {
  try {
    auto state = std::make_shared<RunState>();
    std::thread runner([state, step = std::move(step)] {
      // Runs without the lock, so the caller's wait can time out while the step still blocks.
      step();
      std::lock_guard<std::mutex> lock(state->mutex);
      state->done = true;
      state->returned.notify_all();
    });
    bool in_time = false;
    {
      std::unique_lock<std::mutex> lock(state->mutex);
      // The flag also covers a step that finished before this wait began, whose notification
      // nobody heard.
      in_time = state->returned.wait_for(lock, limit, [&] { return state->done; });
    }
    if (in_time) {
      runner.join();
    } else {
      runner.detach();
    }
    return in_time;
  } catch (...) {
    return false;
  }
}

}  // namespace Base
