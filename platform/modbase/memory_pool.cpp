#include "memory_pool.h"

#include <atomic>
#include <cstdlib>

#include "standin_hooks.h"

namespace standin {

namespace {

constexpr size_t kBlockAlignment = 16;

// Shared by every pool object. Plain atomics, trivially destructible, because blocks may
// still be freed while the process exits.
std::atomic<long> g_outstanding{0};  // blocks handed out and not yet freed
std::atomic<long> g_allocations{0};  // Alloc calls so far, numbered from 1
std::atomic<long> g_fail_at{0};      // number of the Alloc call that answers null; 0 for none

}  // namespace

void* MemoryPool::Alloc(size_t bytes) {
  if (++g_allocations == g_fail_at.load()) {
    return nullptr;
  }
  void* block = nullptr;
  // A zero size could answer null or a non-unique pointer; one byte gives a real block.
  if (posix_memalign(&block, kBlockAlignment, bytes == 0 ? 1 : bytes) != 0) {
    return nullptr;
  }
  ++g_outstanding;
  return block;
}

void MemoryPool::Free(void* block) {
  if (block == nullptr) {
    return;
  }
  std::free(block);
  --g_outstanding;
}

}  // namespace standin

extern "C" long NrxStandInPoolOutstanding(void) { return standin::g_outstanding.load(); }

extern "C" void NrxStandInPoolFailAt(long n) {
  standin::g_fail_at = n > 0 ? standin::g_allocations.load() + n : 0;
}
