// Reference counting shared by the module's objects.
#ifndef PLATFORM_ENGINES_COUNTED_H_
#define PLATFORM_ENGINES_COUNTED_H_

#include <atomic>
#include <cstdint>

namespace engines {

// Implements AddRef and Release of `Interface` over one atomic count that starts at 1; the
// last Release deletes the object. References may be taken and dropped on any thread.
template <class Interface>
class Counted : public Interface {
 public:
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

  uint32_t AddRef() override { return references_.fetch_add(1) + 1; }
  uint32_t Release() override {
    const uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  Counted() = default;
  // Virtual so that Release destroys the whole object.
  virtual ~Counted() = default;

 private:
  std::atomic<uint32_t> references_{1};
};

}  // namespace engines

#endif  // PLATFORM_ENGINES_COUNTED_H_
