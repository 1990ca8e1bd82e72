// Fuzz target: the line readers of the machine identity, the EFI system table and the
// process's cgroup file, both given the input. The memory device is a 1 MiB image of
// zeros, so an address the system table names is read from it (or refused beyond it).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cloud/machine_id_texts.h"
#include "cloud/smbios_reader.h"
#include "fuzz_system_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> kImage(0x100000, 0);
  fuzzing::FreshSystemRoot();
  fuzzing::WriteSystemFile("sys/firmware/efi/systab", data, size);
  fuzzing::WriteSystemFile("proc/self/cgroup", data, size);
  fuzzing::WriteSystemFile("dev/mem", kImage.data(), kImage.size());
  DmiInfo info;
  ReadSmbiosTables(info);
  GetContainerIdText();
  return 0;
}
