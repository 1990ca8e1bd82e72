/*
 * Serves reads from a heap buffer that SetData takes over and Close frees. A null `data_` marks
 * the closed state, in which ReadAt answers 0 and another Close does nothing.
 */
#include "procmem/alloc_mem_process_stream.h"

#include <cstdlib>
#include <cstring>

bool CAllocMemProcessStream::SetData(const std::string& name, uint8_t* data, uint64_t size) {
  // Frees the earlier copy, so `data` must not be the buffer already held.
  Close();
  name_ = name;
  data_ = data;
  size_ = size;
  return true;
}

uint32_t CAllocMemProcessStream::ReadAt(uint64_t offset, void* buffer, uint32_t length) {
  if (data_ == nullptr || buffer == nullptr) return 0;
  const uint32_t count = ClippedLength(offset, length);
  if (count == 0) return 0;
  std::memcpy(buffer, data_ + offset, count);
  position_ = offset + count;
  return count;
}

void CAllocMemProcessStream::Close() {
  std::free(data_);
  data_ = nullptr;
}
