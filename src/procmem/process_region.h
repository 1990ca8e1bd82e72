// What the two process readers share: the executable mappings of a process and the list
// of streams they make of them.
#ifndef PROCMEM_PROCESS_REGION_H_
#define PROCMEM_PROCESS_REGION_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jz_stream.h"

// One executable mapping of a target process, as its maps file lists it.
struct ProcessRegion {
  std::string name;         // the path column unchanged; empty for an anonymous mapping
  bool fileBacked = false;  // name not empty and not beginning with '['
  uint64_t start = 0;       // first address
  uint64_t size = 0;        // end address minus start address
};

using ProcessRegionList = std::vector<ProcessRegion>;

// One stream per region that got one, in region order: each pointer carries one reference
// that passes to the caller; the bool is the region's fileBacked.
using ProcessStreamList = std::vector<std::pair<ITStream*, bool>>;

// The name a stream of `region` answers with GetPath: "mem_block" for an anonymous one.
inline std::string RegionStreamName(const ProcessRegion& region) {
  return region.name.empty() ? std::string("mem_block") : region.name;
}

#endif  // PROCMEM_PROCESS_REGION_H_
