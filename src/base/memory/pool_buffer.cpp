/*
 * Takes a pool block on construction and gives it back on destruction; size_ holds the requested
 * size even when buffer_ is null.
 */
#include "base/memory/pool_buffer.h"

#include <cstddef>

#include "base/memory/memory_pool.h"

static_assert(sizeof(size_t) == sizeof(uint64_t), "a 64-bit size fits an allocation request");

CPoolBuffer::CPoolBuffer(uint64_t size)
    : buffer_(static_cast<uint8_t*>(NrxBase::PoolAlloc(size))), size_(size) {}

CPoolBuffer::~CPoolBuffer() {
  NrxBase::memory_pool::Free(buffer_);
  buffer_ = nullptr;
  size_ = UINT64_MAX;
}
