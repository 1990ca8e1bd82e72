/*
 * Puts a 16-byte header naming the pool object before the caller's bytes. Alloc fills it in and
 * Free steps back to it, so Free needs no front. PoolAlloc reaches Alloc through the singleton and
 * turns exceptions into null.
 */
#include "base/memory/memory_pool.h"

#include "base/loader/module_object.h"

namespace NrxBase {
namespace {

// Precedes every block; 16 bytes, so the caller's part keeps the pool's alignment.
struct alignas(16) BlockHeader {
  INrxMemoryPool* pool;
};
static_assert(sizeof(BlockHeader) == 16, "block header keeps 16-byte alignment");

}  // namespace

memory_pool::~memory_pool() {
  if (INrxMemoryPool* pool = pool_.load()) pool->Release();
}

bool memory_pool::Init() {
  std::lock_guard<std::mutex> lock(init_mutex_);
  if (pool_.load() == nullptr) {
    CModuleObject module(NRX_MODULE_BASE);
    _nrx_smart_ptr_t<INrxMemoryPool> pool(module);
    // Detach moves the smart pointer's reference into pool_, for the destructor to release; a
    // failed creation stores null, so a later call tries again.
    pool_.store(pool.Detach());
  }
  return pool_.load() != nullptr;
}

void* memory_pool::Alloc(size_t bytes) {
  // Keeps the sum below from wrapping: SIZE_MAX - 15 bytes plus the header would request 0.
  if (bytes > std::numeric_limits<size_t>::max() - sizeof(BlockHeader)) return nullptr;
  INrxMemoryPool* pool = pool_.load();
  if (pool == nullptr) {
    if (!Init()) return nullptr;
    pool = pool_.load();
  }
  auto* header = static_cast<BlockHeader*>(pool->Alloc(sizeof(BlockHeader) + bytes));
  if (header == nullptr) return nullptr;
  pool->AddRef();  // released by Free
  header->pool = pool;
  return header + 1;
}

void memory_pool::Free(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  // Read before the header's memory goes back; Release comes last because it may drop the pool's
  // final reference.
  INrxMemoryPool* pool = header->pool;
  pool->Free(header);
  pool->Release();
}

void* PoolAlloc(size_t bytes) noexcept {
  try {
    memory_pool* front = Base::single_instance<memory_pool>::instance();
    return front == nullptr ? nullptr : front->Alloc(bytes);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace NrxBase
