// Fuzz target: the sysfs copies of the SMBIOS entry point and table. The first input byte
// says how many of the following bytes form the entry point file (at most the rest); the
// remaining bytes are the table file. Nothing stands in for the memory device.
#include <cstddef>
#include <cstdint>

#include "cloud/smbios_reader.h"
#include "fuzz_system_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t entry_length = data[0];
  if (entry_length > size - 1) entry_length = size - 1;
  fuzzing::FreshSystemRoot();
  fuzzing::WriteSystemFile("sys/firmware/dmi/tables/smbios_entry_point", data + 1, entry_length);
  fuzzing::WriteSystemFile("sys/firmware/dmi/tables/DMI", data + 1 + entry_length,
                           size - 1 - entry_length);
  DmiInfo info;
  ReadSmbiosTables(info);
  IsSmbiosUsable(info);
  return 0;
}
