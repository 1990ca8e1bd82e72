// Reading one field of /proc/PID/status.
#ifndef PROCMEM_PROC_STATUS_H_
#define PROCMEM_PROC_STATUS_H_

#include <sys/types.h>

#include <optional>

// The number after `field` (e.g. "PPid:", "TracerPid:") in /proc/PID/status; none when the
// file cannot be read (the process is gone) or has no such line.
std::optional<long> ReadProcStatusField(pid_t pid, const char* field);

#endif  // PROCMEM_PROC_STATUS_H_
