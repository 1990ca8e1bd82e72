// Process memory that a buffer stands for: the bytes lie at a chosen base address, and
// every word outside them is unreadable, as an unmapped page of a target would be.
#ifndef TESTS_SUPPORT_BUFFER_PROCESS_MEMORY_H_
#define TESTS_SUPPORT_BUFFER_PROCESS_MEMORY_H_

#include <cstdint>
#include <cstring>
#include <string>

#include "procmem/process_memory.h"

namespace testing_support {

class BufferProcessMemory final : public IProcessMemory {
 public:
  BufferProcessMemory(uint64_t base, std::string bytes) : base_(base), bytes_(std::move(bytes)) {}

  bool ReadProcessMemoryWords(uint64_t source, uint64_t length, uint8_t* destination,
                              uint64_t capacity) override {
    const uint64_t total = AlignUp8(length);
    if (total < length || capacity < total) return false;
    for (uint64_t offset = 0; offset < total; offset += 8) {
      const uint64_t address = source + offset;
      if (address < source || address < base_ || address - base_ > bytes_.size() ||
          bytes_.size() - (address - base_) < 8) {
        return false;
      }
      std::memcpy(destination + offset, bytes_.data() + (address - base_), 8);
    }
    return true;
  }
  uint64_t Pid() const override { return 0; }

  uint64_t base() const { return base_; }
  const std::string& bytes() const { return bytes_; }

 private:
  uint64_t base_;
  std::string bytes_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_BUFFER_PROCESS_MEMORY_H_
