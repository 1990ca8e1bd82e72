// The entry of process scans: the option that chooses the reader, and the choice.
#ifndef PROCMEM_PROCESS_PARSE_H_
#define PROCMEM_PROCESS_PARSE_H_

#include <cstdint>
#include <functional>

#include "procmem/process_region.h"

// How process memory is read.
struct ProcessParseOptions {
  bool useProcessVmReadv = false;  // read the live process where process_vm_readv exists
};

// Sets option `id` of `options` from `value`: id 0 copies the byte at `value` into
// useProcessVmReadv; other ids change nothing. False only for a null value.
bool SetProcessParseOption(ProcessParseOptions* options, int id, const char* value);

// The one option block of the process, filled by the first call from
// `use_process_vm_readv` (later calls do not call it). Safe from several threads.
const ProcessParseOptions& SharedProcessParseOptions(
    const std::function<bool()>& use_process_vm_readv);

// Whether the process's C library offers process_vm_readv. A failed lookup is tried
// again by the next call. Safe from several threads.
bool IsProcessVmReadvAvailable();

// Streams over the executable memory of `pid` from the reader the options choose:
// process_vm_readv when asked for and available, ptrace otherwise. True when at least one
// stream was appended to `streams`.
bool ParseProcessStreams(const ProcessParseOptions& options, uint64_t pid,
                         ProcessStreamList& streams);

#endif  // PROCMEM_PROCESS_PARSE_H_
