// Reading the executable mappings of a process from /proc/PID/maps.
#ifndef PROCMEM_PROCESS_MAPS_H_
#define PROCMEM_PROCESS_MAPS_H_

#include <cstdint>
#include <string>

#include "procmem/process_region.h"

// Parses one maps line (without its line end) into `region`; true when the line names an
// executable mapping that belongs in the region list. "[vsyscall]" is never one. The
// offset, device and inode columns are skipped, whatever their width.
bool ParseMapsLine(const std::string& line, ProcessRegion* region);

// Appends the executable mappings of process `pid` to `regions`, in file order. When the
// maps file cannot be opened it logs that (level 35) and appends nothing.
void ReadProcessMaps(uint64_t pid, ProcessRegionList& regions);

#endif  // PROCMEM_PROCESS_MAPS_H_
