#include "base/object/destroy_registry.h"

#include <new>
#include <utility>

#include "base/object/spin_lock.h"

namespace Base {
namespace {

// Constant-initialised and trivially destructible, so it stays valid while the process
// exits, after the registry itself is gone.
std::atomic<int> teardown_depth{0};

}  // namespace

bool CDestroyRegistry::Add(DestroyInstanceBase* holder) {
  CAutoSpinLock lock(flag_);
  try {
    holders_.emplace_back();
  } catch (...) {
    return false;
  }
  holders_.back().reset(holder);
  return true;
}

void CDestroyRegistry::DestroyAll() {
  BeginTeardown();
  {
    CAutoSpinLock lock(flag_);
    for (auto holder = holders_.rbegin(); holder != holders_.rend(); ++holder) holder->reset();
    holders_.clear();
  }
  EndTeardown();
}

void CDestroyRegistry::Abandon() {
  CAutoSpinLock lock(flag_);
  // Kept where the leak checker still finds them, with the singletons they would destroy.
  static auto* abandoned = new (std::nothrow) std::vector<std::unique_ptr<DestroyInstanceBase>>;
  try {
    if (abandoned != nullptr) {
      for (auto& holder : holders_) abandoned->push_back(std::move(holder));
    }
  } catch (...) {
    // No room to keep them: they are forgotten, their singletons still undestroyed.
  }
  for (auto& holder : holders_) static_cast<void>(holder.release());
  holders_.clear();
}

bool RegisterDestroyHolder(DestroyInstanceBase* holder) { return DestroyRegistry().Add(holder); }

void DestroyAllInstances() { DestroyRegistry().DestroyAll(); }

void BeginTeardown() { ++teardown_depth; }
void EndTeardown() { --teardown_depth; }
bool IsTearingDown() { return teardown_depth.load() > 0; }

}  // namespace Base
