#include "posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "regular_file.h"

namespace standin {

namespace {

// The open flags of a C mode, or -1 for a mode fopen would not take.
int OpenFlagsOf(const char* mode) {
  if (mode == nullptr) {
    return -1;
  }
  int flags;
  switch (mode[0]) {
    case 'r':
      flags = O_RDONLY;
      break;
    case 'w':
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    default:
      return -1;
  }
  bool plus = false;
  bool binary = false;
  for (const char* next = mode + 1; *next != '\0'; ++next) {
    bool* seen = *next == '+' ? &plus : *next == 'b' ? &binary : nullptr;
    if (seen == nullptr || *seen) {
      return -1;
    }
    *seen = true;
  }
  if (plus) {
    flags = (flags & ~O_WRONLY) | O_RDWR;
  }
  return flags;
}

// Moves up to `count` bytes with `transfer` (read or write), retrying after a short count
// or an interruption; stops at the end of the file or at an error.
template <class Byte, class Transfer>
uint32_t TransferAll(int descriptor, Byte* bytes, uint32_t count, Transfer transfer) {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t moved = transfer(descriptor, bytes + done, count - done);
    if (moved < 0 && errno == EINTR) {
      continue;
    }
    if (moved <= 0) {
      break;
    }
    done += static_cast<uint32_t>(moved);
  }
  return done;
}

}  // namespace

PosixFile::~PosixFile() { Close(); }

bool PosixFile::Open(const char* path, const char* mode, bool) {
  Close();
  const int flags = OpenFlagsOf(mode);
  if (path == nullptr || flags < 0) {
    return false;
  }
  // Only regular files, so that a FIFO or a device never holds the caller up; new files are
  // made readable and writable for all, less the umask, as fopen makes them.
  descriptor_ = OpenRegularFile(path, flags);
  position_ = descriptor_ >= 0 ? 0 : -1;
  return descriptor_ >= 0;
}

bool PosixFile::IsOpen() { return descriptor_ >= 0; }

uint32_t PosixFile::Read(void* buffer, uint32_t count) {
  if (descriptor_ < 0 || buffer == nullptr) {
    return 0;
  }
  const uint32_t done = TransferAll(descriptor_, static_cast<char*>(buffer), count, read);
  // The offset moves by exactly the bytes read, also when a read error ends the transfer.
  if (position_ >= 0) position_ += done;
  return done;
}

uint32_t PosixFile::Write(const void* buffer, uint32_t count) {
  if (descriptor_ < 0 || buffer == nullptr) {
    return 0;
  }
  // In append mode a write moves the offset to the end first: the offset is not known.
  position_ = -1;
  return TransferAll(descriptor_, static_cast<const char*>(buffer), count, write);
}

void PosixFile::Close() {
  if (descriptor_ >= 0) {
    close(descriptor_);
    descriptor_ = -1;
    position_ = -1;
  }
}

int64_t PosixFile::GetSize() {
  struct stat status;
  if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) {
    return -1;
  }
  return status.st_size;
}

int PosixFile::Seek(int64_t offset, int whence) {
  // Only the three standard origins: Linux gives other values meanings of its own.
  if (descriptor_ < 0 || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)) {
    return -1;
  }
  if (whence == SEEK_SET && position_ >= 0 && offset == position_) return 0;
  const off_t moved = lseek(descriptor_, offset, whence);
  if (moved < 0) return -1;
  position_ = moved;
  return 0;
}

bool PosixFile::Control(uint32_t code, void* data, uint32_t length) {
  if (code != NRX_FILE_CTL_SET_SIZE || data == nullptr || length != sizeof(uint64_t) ||
      descriptor_ < 0) {
    return false;
  }
  uint64_t size;
  std::memcpy(&size, data, sizeof(size));
  if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    return false;
  }
  return ftruncate(descriptor_, static_cast<off_t>(size)) == 0;
}

}  // namespace standin
