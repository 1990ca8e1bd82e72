/*
 * Owns the registered holders and destroys them newest first, so an instance goes before those
 * registered ahead of it.
 */
#include "base/destroy_registry.h"

#include "base/spin_lock.h"

namespace Base {

void CDestroyRegistry::Add(DestroyInstanceBase* holder) {
  // Owned before the list can grow, so a push_back that throws still frees the holder.
  std::unique_ptr<DestroyInstanceBase> owned(holder);
  CAutoSpinLock lock(flag_);
  holders_.push_back(std::move(owned));
}

void CDestroyRegistry::DestroyAll() {
  CAutoSpinLock lock(flag_);
  tearing_down_.store(true);
  for (auto holder = holders_.rbegin(); holder != holders_.rend(); ++holder) holder->reset();
  holders_.clear();
  tearing_down_.store(false);
}

void RegisterDestroyHolder(DestroyInstanceBase* holder) { DestroyRegistry().Add(holder); }

void DestroyAllInstances() { DestroyRegistry().DestroyAll(); }

bool IsTearingDown() { return DestroyRegistry().IsTearingDown(); }

}  // namespace Base
