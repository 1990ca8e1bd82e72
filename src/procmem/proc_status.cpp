/*
 * Scans the status file for the first line that starts with `field` and parses the decimal number
 * after it; strtol skips the whitespace in between.
 */
#include "procmem/proc_status.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

std::optional<long> ReadProcStatusField(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const size_t length = std::strlen(field);
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  }
  return std::nullopt;
}
