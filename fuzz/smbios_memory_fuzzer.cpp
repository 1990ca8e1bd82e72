// Fuzz target: the memory scan of the BIOS area. The input (at most 64 KiB is used) is the
// area at 0xF0000 of a memory image of 1 MiB, the rest zero; entry points found there name
// tables anywhere in the image, or beyond it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cloud/smbios_reader.h"
#include "fuzz_system_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kArea = 0xF0000;
  constexpr size_t kAreaBytes = 0x10000;
  std::vector<uint8_t> image(kArea + kAreaBytes, 0);
  for (size_t i = 0; i < size && i < kAreaBytes; ++i) image[kArea + i] = data[i];
  fuzzing::FreshSystemRoot();
  fuzzing::WriteSystemFile("dev/mem", image.data(), image.size());
  DmiInfo info;
  ReadSmbiosTables(info);
  IsSmbiosUsable(info);
  return 0;
}
