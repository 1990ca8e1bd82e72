// The SMBIOS reader: finds the machine's SMBIOS structure table (sysfs copies, then the
// EFI system table's address in the memory device, then a scan of the BIOS area), walks
// it and collects the strings the machine identifier is built from. It reports through
// plain messages on the process's standard output and standard error.
//
// The reader's state (memory device, quiet flag, vendor class) is process-wide and
// unguarded: REQUIRES no two reads at the same time.
#ifndef CLOUD_SMBIOS_READER_H_
#define CLOUD_SMBIOS_READER_H_

#include "cloud/dmi_info.h"

// One complete read into `info`, which the caller makes fresh. 0, or 1 when the EFI system
// table names no SMBIOS entry point or physical memory cannot be read.
int ReadSmbiosTables(DmiInfo& info);

// A processor with a non-empty id, and a system uuid or serial.
bool IsSmbiosUsable(const DmiInfo& info);

#endif  // CLOUD_SMBIOS_READER_H_
