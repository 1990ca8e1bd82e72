// The path of the program a process runs.
#ifndef PROCMEM_PROCESS_IMAGE_NAME_H_
#define PROCMEM_PROCESS_IMAGE_NAME_H_

#include <cstdint>
#include <optional>
#include <string>

// The target of /proc/PID/exe, without the kernel's " (deleted)" when that file is gone;
// empty when the link cannot be read. Where the exe link cannot be used (a kernel thread,
// no right to follow it) the first line of /proc/PID/comm; none when that is missing too.
// Never logs.
std::optional<std::string> GetProcessImageName(uint64_t pid);

#endif  // PROCMEM_PROCESS_IMAGE_NAME_H_
