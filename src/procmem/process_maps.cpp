#include "procmem/process_maps.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/logging/logger.h"

bool ParseMapsLine(const std::string& line, ProcessRegion* region) {
  uint64_t start = 0;
  uint64_t end = 0;
  char read_flag = '-';
  char write_flag = '-';
  char execute_flag = '-';
  char share_flag = '-';
  // Zero-filled and as long as the line, so that the rest of the line always fits.
  std::vector<char> name(line.size() + 1, '\0');
  // The offset, device and inode columns are read and not used; they are read as 64-bit
  // values, since large offsets and inodes do not fit in 32 bits.
  uint64_t offset = 0;
  uint64_t device_major = 0;
  uint64_t device_minor = 0;
  uint64_t inode = 0;
  std::sscanf(line.c_str(),
              "%" SCNx64 "-%" SCNx64 " %c%c%c%c %" SCNx64 " %" SCNx64 ":%" SCNx64 " %" SCNu64
              " %[^\n]",
              &start, &end, &read_flag, &write_flag, &execute_flag, &share_flag, &offset,
              &device_major, &device_minor, &inode, name.data());
  if (std::strncmp(name.data(), "[vsyscall]", 10) == 0) return false;
  if (execute_flag != 'x') return false;
  region->name = name.data();
  region->fileBacked = !region->name.empty() && region->name[0] != '[';
  region->start = start;
  region->size = end - start;
  return true;
}

void ReadProcessMaps(uint64_t pid, ProcessRegionList& regions) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  if (!maps.is_open()) {
    CLogStream<LOG_ERROR>() << L"Parse pid[" << pid << L"],failed," << L"\n";
    return;
  }
  std::string line;
  while (std::getline(maps, line)) {
    ProcessRegion region;
    if (ParseMapsLine(line, &region)) regions.push_back(std::move(region));
  }
}
