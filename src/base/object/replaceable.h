// A process-wide implementation of an interface that a test may replace.
#ifndef BASE_OBJECT_REPLACEABLE_H_
#define BASE_OBJECT_REPLACEABLE_H_

#include <atomic>

namespace Base {

// Answers the library's own implementation of Interface unless another was installed.
// Install before the first use; an installed object must outlive its use, and installing
// null restores the library's own. Constant-initialised, so usable from any static
// initialiser or destructor; safe for concurrent use.
template <class Interface>
class CReplaceable {
 public:
  explicit constexpr CReplaceable(Interface& own) : own_(own) {}
  CReplaceable(const CReplaceable&) = delete;
  CReplaceable& operator=(const CReplaceable&) = delete;

  Interface& Get() const {
    Interface* installed = installed_.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : own_;
  }
  void Install(Interface* other) { installed_.store(other, std::memory_order_release); }

 private:
  Interface& own_;
  std::atomic<Interface*> installed_{nullptr};
};

}  // namespace Base

#endif  // BASE_OBJECT_REPLACEABLE_H_
