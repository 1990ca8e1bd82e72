// Word-by-word access to the memory of a stopped target, and the helpers of its copies.
#ifndef PROCMEM_PROCESS_MEMORY_H_
#define PROCMEM_PROCESS_MEMORY_H_

#include <cstdint>

// The memory a copy is made from: the traced process, or in tests and fuzzing a buffer
// that stands for it.
class IProcessMemory {
 public:
  // Copies AlignUp8(length) bytes at `source` into `destination`, one 8-byte word at a
  // time. False, with the destination partly written, when `capacity` is below that length
  // or a word cannot be read.
  virtual bool ReadProcessMemoryWords(uint64_t source, uint64_t length, uint8_t* destination,
                                      uint64_t capacity) = 0;
  // The process id the memory belongs to, for log lines.
  virtual uint64_t Pid() const = 0;

 protected:
  ~IProcessMemory() = default;
};

// `x` rounded up to a multiple of 8; a value within 7 of the top wraps to 0, which the
// callers test for.
inline uint64_t AlignUp8(uint64_t x) { return (x + 7) & ~static_cast<uint64_t>(7); }
inline uint32_t AlignUp8(uint32_t x) { return (x + 7) & ~static_cast<uint32_t>(7); }

// True when the four bytes are 0x7F 'E' 'L' 'F'.
inline bool HasElfMagic(const uint8_t* bytes) {
  return bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

#endif  // PROCMEM_PROCESS_MEMORY_H_
