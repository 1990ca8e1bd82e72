// A stream over a copy of process memory held in the scanner's heap.
#ifndef PROCMEM_ALLOC_MEM_PROCESS_STREAM_H_
#define PROCMEM_ALLOC_MEM_PROCESS_STREAM_H_

#include <cstdint>
#include <string>

#include "procmem/process_stream_base.h"

// Reads a malloc'd copy that the stream owns. Close frees the copy early; reads then
// answer 0, while the size and name stay.
class CAllocMemProcessStream final : public CProcessStreamBase {
 public:
  CAllocMemProcessStream() = default;

  // Takes over `data` (freed with free; may be null for size 0) as the copy named `name`;
  // any earlier copy is freed. True.
  bool SetData(const std::string& name, uint8_t* data, uint64_t size);

  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override;
  uint64_t GetSize() override { return size_; }
  void Close() override;

 private:
  ~CAllocMemProcessStream() override { Close(); }

  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

#endif  // PROCMEM_ALLOC_MEM_PROCESS_STREAM_H_
