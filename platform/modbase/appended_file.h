// A log file kept open for appending from one line to the next.
#ifndef PLATFORM_MODBASE_APPENDED_FILE_H_
#define PLATFORM_MODBASE_APPENDED_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin {

// Appends lines to the file at a path, each in one write. The descriptor is reused while
// the path still names the file it opened: every line looks the path up once, so a file
// moved aside or removed by someone else is created anew at the path, just as an open per
// line would do, at half the system calls. Not safe for concurrent use: the owner orders
// its lines.
class AppendedFile {
 public:
  AppendedFile() = default;
  ~AppendedFile();
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;

  // Appends `line` to `path`, creating the file when needed. With `max_size` > 0, a
  // non-empty file that `line` would take beyond max_size bytes is first renamed to
  // `path` + ".1" (replacing an older one). False when the rename, the open or the write
  // fails.
  bool Append(const std::string& path, const std::string& line, int32_t max_size);

 private:
  bool Open(const std::string& path);
  void Close();

  int descriptor_ = -1;
  std::string path_;  // what descriptor_ was opened from
  dev_t device_ = 0;  // and the file it is
  ino_t inode_ = 0;
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_APPENDED_FILE_H_
