// The operating-system calls of the runtime that a test may need to replace.
#ifndef BASE_SYSTEM_OS_CALLS_H_
#define BASE_SYSTEM_OS_CALLS_H_

#include <string>

namespace Base {

struct COsCalls {
  // Absolute path of the file this library's code was loaded from; empty when the
  // dynamic loader cannot name it.
  std::string (*own_library_path)();
  // Opens the file at the UTF-8 `path` for reading only and answers its descriptor, or -1.
  // The open never waits (a FIFO without a writer, a device) and takes no controlling
  // terminal: whatever fstat does not call a regular file is closed again and refused.
  // The descriptor answered blocks as usual and is closed on exec.
  int (*open_regular_file)(const char* path);
  // Put in front of every firmware and process file path that the machine identity reads
  // (the SMBIOS tables, the EFI system table, the memory device, the process's cgroup
  // file), so a test can point those reads at captured files. Empty: the real paths.
  // Neither a setting nor an export: only code inside the process can change it.
  std::string system_root;
};

// The process-wide table, filled with the real calls; tests assign single members.
COsCalls& OsCalls();

}  // namespace Base

#endif  // BASE_SYSTEM_OS_CALLS_H_
