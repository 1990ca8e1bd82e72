/*
 * Copies a stopped target's memory one word at a time through ptrace, giving up at the first word
 * that cannot be read.
 */
#include "procmem/ptrace_memory.h"

#include <sys/ptrace.h>

#include <cerrno>
#include <cstring>

bool CPtraceMemory::ReadProcessMemoryWords(uint64_t source, uint64_t length, uint8_t* destination,
                                           uint64_t capacity) {
  const uint64_t total = AlignUp8(length);
  // A wrapped total is smaller than length, so it is refused before the first peek.
  if (total < length || capacity < total) return false;
  for (uint64_t offset = 0; offset < total; offset += 8) {
    // -1 is also a word's value: only errno tells a failed peek.
    errno = 0;
    const long word =
        ptrace(PTRACE_PEEKDATA, pid_, reinterpret_cast<void*>(source + offset), nullptr);
    if (word == -1 && errno != 0) return false;
    std::memcpy(destination + offset, &word, sizeof(word));
  }
  return true;
}
