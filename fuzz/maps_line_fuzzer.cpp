// Fuzz target: a maps file as a target process's /proc/PID/maps could read, parsed line
// by line the way the region list is built.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "procmem/process_maps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream maps(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(maps, line)) {
    ProcessRegion region;
    if (ParseMapsLine(line, &region) && region.fileBacked && region.name.empty()) __builtin_trap();
  }
  return 0;
}
