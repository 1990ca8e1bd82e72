// Copies of the executable regions of a stopped target, one stream per region.
#ifndef PROCMEM_REGION_COPY_H_
#define PROCMEM_REGION_COPY_H_

#include "jz_stream.h"
#include "procmem/process_memory.h"
#include "procmem/process_region.h"

// A file-backed region that begins with an ELF header becomes the rebuilt image of its
// module (or, when the rebuild cannot be trusted, its raw copy); every other region its
// raw copy. None when that fails; the failure is logged. One reference for the caller.
ITStream* MakeRegionStream(IProcessMemory& memory, const ProcessRegion& region);

// True when the region holds at least 64 bytes that begin with the ELF magic and a class
// byte of 1 or 2.
bool IsElfImageRegion(IProcessMemory& memory, const ProcessRegion& region);

// The rebuilt image of the module at the region's start, or its raw copy where the
// rebuild falls back; none when the header cannot be read ("ReadMem ElfN_Ehdr Failed").
ITStream* MakeElfImageStream(IProcessMemory& memory, const ProcessRegion& region);

// The region copied as it lies, cut to a multiple of 8 bytes, named as the region or
// "mem_block".
ITStream* MakeRawCopyStream(IProcessMemory& memory, const ProcessRegion& region);

#endif  // PROCMEM_REGION_COPY_H_
