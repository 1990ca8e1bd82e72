// A byte buffer from the memory pool.
#ifndef BASE_MEMORY_POOL_BUFFER_H_
#define BASE_MEMORY_POOL_BUFFER_H_

#include <cstdint>

#include "base/object/nrx_object_impl.h"

// Owns `size` bytes from the memory pool, uninitialised; the pointer is null when the
// pool gives nothing. The bytes return to the pool on destruction.
class CPoolBuffer : public Base::CNonCopyable {
 public:
  explicit CPoolBuffer(uint64_t size);
  ~CPoolBuffer();

  uint8_t* GetBuffer() const { return buffer_; }
  uint64_t GetSize() const { return size_; }

 private:
  uint8_t* buffer_ = nullptr;
  uint64_t size_;
};

#endif  // BASE_MEMORY_POOL_BUFFER_H_
