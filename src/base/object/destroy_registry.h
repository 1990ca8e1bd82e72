// The process-wide registry of singleton holders.
#ifndef BASE_OBJECT_DESTROY_REGISTRY_H_
#define BASE_OBJECT_DESTROY_REGISTRY_H_

#include <atomic>
#include <memory>
#include <vector>

#include "base/object/single_instance.h"

namespace Base {

// Owns one holder per created singleton, in creation order, under its own spin flag
// (always taken after a type's flag, never before). Destroying the registry at unload
// destroys what is still registered, newest first, like a teardown: the newer singletons
// use the older ones (the pool uses the loader), never the other way round.
class CDestroyRegistry {
 public:
  CDestroyRegistry() = default;
  ~CDestroyRegistry() { DestroyAll(); }
  CDestroyRegistry(const CDestroyRegistry&) = delete;
  CDestroyRegistry& operator=(const CDestroyRegistry&) = delete;

  // Takes ownership of `holder`; false (with the holder still the caller's) when there is
  // no memory to keep it.
  bool Add(DestroyInstanceBase* holder);
  void DestroyAll();
  // Forgets every holder without destroying its singleton: for a teardown after which a
  // thread that did not end may still use them.
  void Abandon();

 private:
  std::atomic<bool> flag_{false};
  std::vector<std::unique_ptr<DestroyInstanceBase>> holders_;
};

// The registry of this library, built at load before any singleton can be requested.
CDestroyRegistry& DestroyRegistry();

// Closes the singleton getters (they answer null instead of creating) until the matching
// EndTeardown; the teardowns nest. The library's last UninitBase holds it from the
// singletons' destruction until the libraries are closed; the unload never ends it.
void BeginTeardown();
void EndTeardown();

}  // namespace Base

#endif  // BASE_OBJECT_DESTROY_REGISTRY_H_
