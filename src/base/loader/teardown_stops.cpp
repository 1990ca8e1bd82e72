#include "base/loader/teardown_stops.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace Base {
namespace {

// Constant-initialised and trivially destructible: all of it is valid from load to the end
// of the process, whatever order the statics are destroyed in.
constexpr size_t kMaxStops = 8;
std::atomic<TeardownStop> stops[kMaxStops] = {};
std::atomic<bool> exit_handler_registered{false};

enum Outcome : int { kNotRun, kAllEnded, kSomeRunning };
std::atomic<int> outcome{kNotRun};

void RunAtExit() { RunTeardownStops(); }

}  // namespace

void RegisterTeardownStop(TeardownStop stop) noexcept {
  if (stop == nullptr) return;
  for (std::atomic<TeardownStop>& slot : stops) {
    TeardownStop expected = nullptr;
    if (slot.compare_exchange_strong(expected, stop) || expected == stop) return;
  }
}

void RunTeardownStopsAtExit() noexcept {
  if (exit_handler_registered.load() || exit_handler_registered.exchange(true)) return;
  // Without a handler the steps still run in the teardown, only later.
  static_cast<void>(std::atexit(RunAtExit));
}

bool RunTeardownStops() noexcept {
  if (outcome.load() == kNotRun) {
    bool all_ended = true;
    for (size_t i = kMaxStops; i-- > 0;) {
      TeardownStop stop = stops[i].load();
      if (stop != nullptr && !stop()) all_ended = false;
    }
    outcome = all_ended ? kAllEnded : kSomeRunning;
  }
  return outcome.load() == kAllEnded;
}

}  // namespace Base
