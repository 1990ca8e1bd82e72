// The memory pool: a front over the base library's pool object, the pooled creator of
// the object model and an allocator for standard containers.
#ifndef BASE_MEMORY_MEMORY_POOL_H_
#define BASE_MEMORY_MEMORY_POOL_H_

#include <atomic>
#include <cstddef>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include "base/object/nrx_object_impl.h"
#include "base/object/single_instance.h"
#include "nrx_base.h"

namespace NrxBase {

// Front over INrxMemoryPool of "module.base", reached through
// Base::single_instance<memory_pool>. Every block records the pool object that gave it and
// holds a reference to it, so a block freed after the front is gone (a teardown, or a
// host that keeps a result past its last release) still returns to its own pool. A front
// made before the base library was up asks for the pool object again at the next Alloc.
// Safe for concurrent use.
class memory_pool : public Base::CNonCopyable {
 public:
  memory_pool() { Init(); }
  ~memory_pool();

  // Asks "module.base" for the pool object; true when one is held.
  bool Init();
  // A block of at least `bytes` bytes, 16-byte aligned, or null.
  void* Alloc(size_t bytes);
  // Returns a block from Alloc to the pool object that gave it; null does nothing.
  static void Free(void* block);

 private:
  std::mutex init_mutex_;
  std::atomic<INrxMemoryPool*> pool_{nullptr};  // holds one reference once set
};

// Alloc on the process-wide front; null when there is none (during a teardown) or it
// cannot be made.
void* PoolAlloc(size_t bytes) noexcept;

// Creator policy over the memory pool.
template <class T>
struct memmory_pool_object_creator {
  // Constructs a T in a pooled block: null when the pool gives nothing or the
  // constructor throws (the block is returned then).
  template <class... Args>
  static T* Create(Args&&... args) {
    static_assert(alignof(T) <= 16, "pooled blocks are 16-byte aligned");
    void* block = PoolAlloc(sizeof(T));
    if (block == nullptr) return nullptr;
    try {
      return new (block) T(std::forward<Args>(args)...);
    } catch (...) {
      memory_pool::Free(block);
      return nullptr;
    }
  }
  static void Destroy(T* object) {
    if (object == nullptr) return;
    object->~T();
    memory_pool::Free(object);
  }
};

// Stateless allocator for standard containers over the memory pool. A pool that gives
// nothing is reported as std::bad_alloc, as the containers expect.
template <class T>
struct memory_pool_allocator {
  using value_type = T;

  memory_pool_allocator() noexcept = default;
  template <class U>
  memory_pool_allocator(const memory_pool_allocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_alloc();
    void* block = PoolAlloc(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) noexcept { memory_pool::Free(block); }

  template <class U>
  bool operator==(const memory_pool_allocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const memory_pool_allocator<U>&) const noexcept {
    return false;
  }
};

}  // namespace NrxBase

#endif  // BASE_MEMORY_MEMORY_POOL_H_
