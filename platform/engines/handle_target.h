// The file a handling call works on, held through descriptors: its directory and the file
// itself, opened once, so that nothing is done to whatever a name comes to mean later.
#ifndef PLATFORM_ENGINES_HANDLE_TARGET_H_
#define PLATFORM_ENGINES_HANDLE_TARGET_H_

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace engines {

// How a change of the file ended.
enum class ChangeOutcome {
  kDone,
  kNotWritten,  // the aside file could not be made or written; the original is untouched
  kSwapped,     // the name no longer names the verified file; nothing was changed
  kFailed,      // another failure; the original is untouched
};

// The largest file that is handled; its bytes are held in memory while it is.
inline constexpr uint64_t kMaxHandledFileBytes = uint64_t(1) << 30;

// Opens the parent directory of `path` (bytes of the name) and, through it, the file with
// O_NOFOLLOW: only a regular file is taken. Every change goes through these descriptors: a
// new file is written aside in the directory under a name unique to the attempt (the
// process id and a counter, within NAME_MAX however long the name is;
// O_CREAT|O_EXCL|O_NOFOLLOW; where permitted the original's owner, then its mode), fsynced,
// and renamed over the name only once fstatat shows that the name still names the file
// opened here; a deletion is an unlinkat after the same check. The directory is fsynced
// after either. A failure removes the aside file. One thread.
class HandleTarget {
 public:
  HandleTarget() = default;
  ~HandleTarget();
  HandleTarget(const HandleTarget&) = delete;
  HandleTarget& operator=(const HandleTarget&) = delete;

  // False when the directory or the file cannot be opened or the file is no regular file.
  bool Open(const std::string& path);
  // The whole content into `bytes`; false when it cannot be read or exceeds
  // kMaxHandledFileBytes.
  bool ReadAll(std::string* bytes) const;
  uint64_t Size() const { return static_cast<uint64_t>(status_.st_size); }

  // Replaces the file's content with `bytes`; `delay_ms` is slept before the final check.
  ChangeOutcome Replace(const std::string& bytes, uint32_t delay_ms);
  // Deletes the file; `delay_ms` as for Replace.
  ChangeOutcome Remove(uint32_t delay_ms);

 private:
  // True when the name still names the file opened here.
  bool NameStillNamesFile() const;
  bool WriteAside(const std::string& bytes, std::string* aside_name) const;
  void SyncDirectory() const;

  int directory_ = -1;
  int file_ = -1;
  std::string name_;  // the last component of the path
  struct stat status_ {};
};

}  // namespace engines

#endif  // PLATFORM_ENGINES_HANDLE_TARGET_H_
