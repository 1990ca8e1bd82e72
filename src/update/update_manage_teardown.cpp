// Ending the update manager's threads when the process exits, or the library is unloaded,
// while it runs.
#include <chrono>

#include "base/object/single_instance.h"
#include "base/system/bounded_run.h"
#include "update/update_manage.h"

namespace {

// Covers the grace an updater program gets between SIGUSR2 and SIGKILL.
constexpr std::chrono::milliseconds kUninitLimit{5000};

}  // namespace

bool CJzUpdateManage::EndWorkForTeardown() {
  CJzUpdateManage* manager = Base::single_instance<CJzUpdateManage>::existing();
  if (manager == nullptr) return true;
  return Base::RunWithin(kUninitLimit, [manager] {
    try {
      manager->Uninit();
    } catch (...) {
      // A lock or a join that fails: what it stopped stays stopped.
    }
  });
}
