// Ending the cloud query client's checks when the process exits, or the library is
// unloaded, without Release.
#include <chrono>
#include <mutex>

#include "base/object/single_instance.h"
#include "base/system/bounded_run.h"
#include "scan/manager/control_state.h"

namespace {

// Long enough for a running probe to reach the cloud service's default time limit of 3 s.
constexpr std::chrono::milliseconds kStopLimit{5000};

}  // namespace

bool CControlState::EndCloudChecksForTeardown() {
  CControlState* state = Base::single_instance<CControlState>::existing();
  if (state == nullptr) return true;
  // Under the set-up lock, so that it meets no Init or Uninit half done; a host thread that
  // holds the lock for good makes the step answer false, and the teardown leaves it alone.
  return Base::RunWithin(kStopLimit, [state] {
    std::lock_guard<std::mutex> setup(state->setup_lock_);
    if (state->cloud_client_) state->cloud_client_->Uninit();
  });
}
