// Fuzz target: the bytes stand for the memory of a stopped target from the start of a
// file-backed region on; the region's copy is made as the ptrace reader makes it (the
// ELF image rebuilt, or the raw copy it falls back to) and read through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "buffer_process_memory.h"
#include "procmem/region_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A position-independent module is read at the region's start plus p_vaddr, others at
  // p_vaddr itself: a base well above 0 lets both kinds reach the bytes.
  constexpr uint64_t kBase = 0x400000;
  testing_support::BufferProcessMemory memory(
      kBase, std::string(reinterpret_cast<const char*>(data), size));
  const ProcessRegion region{"/fuzz/module.so", true, kBase, size};
  ITStream* stream = MakeRegionStream(memory, region);
  if (stream == nullptr) return 0;
  uint8_t buffer[4096];
  for (uint64_t offset = 0; offset < stream->GetSize(); offset += sizeof(buffer)) {
    if (stream->ReadAt(offset, buffer, sizeof(buffer)) == 0) __builtin_trap();
  }
  stream->Release();
  return 0;
}
