// The memory of a process this thread has attached to and stopped.
#ifndef PROCMEM_PTRACE_MEMORY_H_
#define PROCMEM_PTRACE_MEMORY_H_

#include <sys/types.h>

#include "procmem/process_memory.h"

// Reads with one PTRACE_PEEKDATA per word. REQUIRES: the calling thread is the tracer of
// `pid` and the target is stopped.
class CPtraceMemory final : public IProcessMemory {
 public:
  explicit CPtraceMemory(pid_t pid) : pid_(pid) {}

  // A word whose peek fails (errno set) fails the whole copy.
  bool ReadProcessMemoryWords(uint64_t source, uint64_t length, uint8_t* destination,
                              uint64_t capacity) override;
  uint64_t Pid() const override { return static_cast<uint64_t>(pid_); }

 private:
  pid_t pid_;
};

#endif  // PROCMEM_PTRACE_MEMORY_H_
