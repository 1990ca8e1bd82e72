// Rebuilding a loaded ELF module from a stopped target into one image of its segments.
#ifndef PROCMEM_ELF_IMAGE_REBUILD_H_
#define PROCMEM_ELF_IMAGE_REBUILD_H_

#include <cstdint>

#include "jz_stream.h"
#include "procmem/process_memory.h"
#include "procmem/process_region.h"

// The largest program header table read from a target (e_phentsize × e_phnum): a real
// module has a few dozen entries, while the two 16-bit fields allow 4 GiB.
constexpr uint64_t kMaxProgramHeaderTable = 64 * 1024;
// The largest rebuilt image: the sum of the rounded p_memsz values comes from the target
// and could ask for any amount of the scanner's heap.
constexpr uint64_t kMaxElfImage = 1024ull * 1024 * 1024;

// An image of the module whose 64-byte ELF header (class byte 1 or 2) begins `region`:
// every PT_LOAD segment at its rounded p_memsz, end to end in table order, with p_vaddr
// and p_paddr of the later PT_LOAD entries of the image's own table rewritten to follow
// on. A module without PT_LOAD gives a stream of size 0. None when the image cannot be
// allocated; none with `*use_raw_copy` set (and a level-35 line) when the table cannot be
// read ("Read ElfNPhdr Failed"), a value from the target lies beyond the caps or the
// table, an entry to rewrite lies outside the image, or a segment cannot be read. The
// stream carries one reference for the caller.
ITStream* RebuildElfImage(const uint8_t* header, IProcessMemory& memory,
                          const ProcessRegion& region, bool* use_raw_copy);

#endif  // PROCMEM_ELF_IMAGE_REBUILD_H_
