// The process's operator new and delete, with the fail switch of failing_operator_new.h.
// The aligned forms stay the C++ runtime's, each with its own matching delete.
#include "failing_operator_new.h"

#include <cstdlib>
#include <new>

// The replacements below pair malloc with free; the compiler, seeing a delete expression
// inlined into free, would take them for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Allocations of the arming thread left until the one that fails; 0: none fails.
thread_local long allocations_left = 0;
thread_local bool allocation_failed = false;

}  // namespace

namespace testing_support {

void FailAllocation(long n) {
  allocations_left = n;
  allocation_failed = false;
}

bool AllocationFailed() { return allocation_failed; }

}  // namespace testing_support

void* operator new(std::size_t size) {
  if (allocations_left > 0 && --allocations_left == 0) {
    allocation_failed = true;
    throw std::bad_alloc();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
// The other forms go through the one above, so that every block is malloc's.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
