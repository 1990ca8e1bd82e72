/*
 * Turns one region of a stopped target into a stream over a copy of its bytes. The first 64 bytes
 * decide between a rebuilt ELF image and a plain copy, and the rebuild can still ask for the plain
 * copy. Reads go through the memory object passed in, and a failed copy ends as a null stream.
 */
#include "procmem/region_copy.h"

#include <elf.h>

#include <cstdlib>
#include <new>

#include "base/logging/logger.h"
#include "procmem/alloc_mem_process_stream.h"
#include "procmem/elf_image_rebuild.h"

namespace {

// The size of an Elf64_Ehdr; the 52 bytes of an Elf32_Ehdr fit in it too, so one probe serves both
// classes.
constexpr uint64_t kElfHeaderProbe = 64;

// The first 64 bytes of the region; false when it is shorter or they cannot be read.
bool ReadHeaderProbe(IProcessMemory& memory, const ProcessRegion& region, uint8_t* header) {
  if (region.size < kElfHeaderProbe) return false;
  return memory.ReadProcessMemoryWords(region.start, kElfHeaderProbe, header, kElfHeaderProbe);
}

}  // namespace

ITStream* MakeRegionStream(IProcessMemory& memory, const ProcessRegion& region) {
  if (region.fileBacked && IsElfImageRegion(memory, region)) {
    return MakeElfImageStream(memory, region);
  }
  return MakeRawCopyStream(memory, region);
}

bool IsElfImageRegion(IProcessMemory& memory, const ProcessRegion& region) {
  uint8_t header[kElfHeaderProbe] = {};
  if (!ReadHeaderProbe(memory, region, header)) return false;
  return (header[EI_CLASS] == ELFCLASS32 || header[EI_CLASS] == ELFCLASS64) && HasElfMagic(header);
}

ITStream* MakeElfImageStream(IProcessMemory& memory, const ProcessRegion& region) {
  if (region.size < kElfHeaderProbe) return nullptr;
  uint8_t header[kElfHeaderProbe] = {};
  if (!ReadHeaderProbe(memory, region, header)) {
    CLogStream<LOG_ERROR>() << L"ReadMem ElfN_Ehdr Failed" << L"\n";
    return nullptr;
  }
  if (header[EI_CLASS] != ELFCLASS32 && header[EI_CLASS] != ELFCLASS64) return nullptr;
  bool use_raw_copy = false;
  ITStream* image = RebuildElfImage(header, memory, region, &use_raw_copy);
  // The flag decides before the pointer does: a null image without it goes to the caller as a
  // failure and is not retried as a raw copy.
  if (use_raw_copy) return MakeRawCopyStream(memory, region);
  return image;
}

ITStream* MakeRawCopyStream(IProcessMemory& memory, const ProcessRegion& region) {
  // The size rounded down to a multiple of 8: a trailing part word is not copied.
  const uint64_t length = region.size & ~static_cast<uint64_t>(7);
  uint8_t* copy = nullptr;
  // A region under 8 bytes has length 0: nothing is allocated or read, and the stream gets a null
  // pointer with length 0.
  if (length != 0) {
    copy = static_cast<uint8_t*>(std::calloc(length, 1));
    if (copy == nullptr || !memory.ReadProcessMemoryWords(region.start, length, copy, length)) {
      // Reached with a null copy too, which free accepts.
      std::free(copy);
      CLogStream<LOG_ERROR>() << L"Read Block Size[0x" << std::hex << region.size
                              << L"],algnSize[0x" << length << L"]" << L"\n";
      return nullptr;
    }
  }
  auto* stream = new (std::nothrow) CAllocMemProcessStream;
  if (stream == nullptr) {
    // The buffer has not been handed to a stream yet, so it must be freed here.
    std::free(copy);
    return nullptr;
  }
  stream->SetData(RegionStreamName(region), copy, length);
  return stream;
}
