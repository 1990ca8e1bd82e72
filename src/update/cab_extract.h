// Extraction of the cabinet packages that updates arrive in.
#ifndef UPDATE_CAB_EXTRACT_H_
#define UPDATE_CAB_EXTRACT_H_

#include <sys/types.h>

// Extracts a cab file into a folder.
class ICabExtract {
 public:
  // True when every member of every cabinet found in `cab_path` was extracted under
  // `output_dir`. Both are UTF-8 paths.
  virtual bool Extract(const char* cab_path, const char* output_dir) = 0;
  virtual ~ICabExtract() = default;
};

// The extractor over libmspack; keeps no state between calls.
class CCabExtract : public ICabExtract {
 public:
  bool Extract(const char* cab_path, const char* output_dir) override;
};

// Extracts every member of every cabinet found anywhere in `cab_path` into `output_dir`,
// creating its folders (mode 0777 without the umask) and restoring each member's date and
// its mode (0444, 0555 when executable, plus 0222 unless read-only; without the umask). A
// member that fails is counted and the others are still extracted. False for a null or
// empty argument, a file without a cabinet, or any member that failed. Safe for concurrent
// use; the process umask is read, never changed.
bool ExtractCabToDir(const char* cab_path, const char* output_dir);

// For every '/' of `path` after its first character, the folder up to it is created (mode
// 0777 without `umask_bits`) unless it is a directory already; false when one cannot be.
bool EnsureFilePath(const char* path, mode_t umask_bits);

// The process umask, from the "Umask:" line of /proc/self/status; 022 when unreadable.
mode_t ReadProcessUmask();

#endif  // UPDATE_CAB_EXTRACT_H_
