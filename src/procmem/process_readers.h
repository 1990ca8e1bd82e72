// The two ways of turning the executable memory of a process into streams.
#ifndef PROCMEM_PROCESS_READERS_H_
#define PROCMEM_PROCESS_READERS_H_

#include <cstdint>

#include "procmem/process_region.h"

// Stops the target with ptrace for the time of the copy and appends a copy of every
// executable region (a rebuilt image for an ELF module) to `streams`. True when at least
// one stream was appended. Every ptrace request comes from one thread started for the
// parse, which has ended, and so let go of the target, before the call returns.
bool ParseAllocMemory(uint64_t pid, ProcessStreamList& streams);

// Appends a stream over the live memory of every executable region to `streams`; the
// target is not stopped. True when at least one stream was appended.
bool ParseProcessMemoryByVmRead(uint64_t pid, ProcessStreamList& streams);

#endif  // PROCMEM_PROCESS_READERS_H_
