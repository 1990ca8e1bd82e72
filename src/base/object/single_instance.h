// Lazily created process-wide objects and the registry that destroys them.
#ifndef BASE_OBJECT_SINGLE_INSTANCE_H_
#define BASE_OBJECT_SINGLE_INSTANCE_H_

#include <atomic>
#include <new>
#include <utility>

#include "base/object/spin_lock.h"

namespace Base {

// A registry entry: destroying it destroys one singleton.
class DestroyInstanceBase {
 public:
  virtual ~DestroyInstanceBase() = default;
};

// Appends a holder to the process-wide destroy registry, which takes ownership; false,
// with the holder still the caller's, when there is no memory to keep it.
bool RegisterDestroyHolder(DestroyInstanceBase* holder);

// Destroys every registered singleton, the last registered first, and empties the
// registry. While it runs no singleton can be created: a getter of a type already
// destroyed answers null. REQUIRES: no other thread uses singletons meanwhile.
void DestroyAllInstances();

// True while DestroyAllInstances or the library's last UninitBase runs, and from the
// destruction at unload on.
bool IsTearingDown();

// The process-wide object of T, created on first use under T's spin flag and registered
// for destruction. A constructor must not reach its own type's getter; a destructor run by
// the teardown must not create a singleton.
template <class T>
class single_instance : public DestroyInstanceBase {
 public:
  // The object, created with `args` on the first call (later arguments are ignored).
  // Throws when construction throws, leaving nothing registered; answers null only during
  // a teardown that has already destroyed T.
  template <class... Args>
  static T* instance(Args&&... args) {
    CAutoSpinLock lock(flag_);
    if (instance_ == nullptr && !IsTearingDown()) {
      T* created = new T(std::forward<Args>(args)...);
      Register(created);
      instance_ = created;
    }
    return instance_;
  }

  // The object when it exists, else null; never creates it.
  static T* existing() {
    CAutoSpinLock lock(flag_);
    return instance_;
  }

  // Registers the slot for destruction; on failure destroys `created` and throws, holding
  // T's flag, so the holder must not destroy the slot itself.
  static void Register(T* created) {
    single_instance* holder = nullptr;
    try {
      holder = new single_instance(&instance_);
    } catch (...) {
      delete created;
      throw;
    }
    if (!RegisterDestroyHolder(holder)) {
      holder->slot_ = nullptr;
      delete holder;
      delete created;
      throw std::bad_alloc();
    }
  }

  // Destroys the object in the slot, if any, and empties the slot.
  static void DestroyInstance(T** slot) {
    CAutoSpinLock lock(flag_);
    delete *slot;
    *slot = nullptr;
  }

  explicit single_instance(T** slot) : slot_(slot) {}
  ~single_instance() override {
    if (slot_ != nullptr) DestroyInstance(slot_);
  }

 private:
  inline static T* instance_ = nullptr;
  inline static std::atomic<bool> flag_{false};

  T** slot_;
};

}  // namespace Base

#endif  // BASE_OBJECT_SINGLE_INSTANCE_H_
