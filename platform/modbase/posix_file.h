// INrxFile and INrxFileControl of "module.base" over a POSIX file descriptor.
#ifndef PLATFORM_MODBASE_POSIX_FILE_H_
#define PLATFORM_MODBASE_POSIX_FILE_H_

#include <cstdint>

#include "nrx_file.h"
#include "standin_object.h"

namespace standin {

// One file, reached through a descriptor without buffering, so reads, writes and size
// changes may follow each other in any order.
// - Open: the path as UTF-8; the C modes "r", "w", "a", each optionally followed by '+'
//   and 'b' in either order, mean what they mean to fopen ('b' changes nothing); the flag
//   is ignored. A file already open is closed first; any other mode fails. Only a regular
//   file opens: a directory, FIFO, socket or device fails at once, without waiting.
// - Read and Write: bytes transferred, fewer at the end of the file or on an error (0 when
//   nothing moved or the file is not open).
// - GetSize: the size, -1 when the file is not open or cannot be examined.
// - Seek: 0 on success, -1 for a whence other than 0, 1, 2, a position before the start, or
//   a closed file.
// - Control(NRX_FILE_CTL_SET_SIZE, uint64_t* size, 8): truncates or extends the file to
//   *size; false for any other code or length, a null size, or when the file is closed or
//   not open for writing.
// The descriptor is closed by Close or when the last reference goes. Not for concurrent
// use: one thread at a time.
class PosixFile final : public ObjectWithParts<INrxFile, IID_INrxFile, INrxFileControl> {
 public:
  void Reserved1() override {}
  bool Open(const char* path, const char* mode, bool flag) override;
  bool IsOpen() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  void Close() override;
  void Reserved2() override {}
  void Reserved3() override {}
  int64_t GetSize() override;
  int Seek(int64_t offset, int whence) override;

  bool Control(uint32_t code, void* data, uint32_t length) override;

 private:
  ~PosixFile() override;

  int descriptor_ = -1;  // -1 while closed
  // The descriptor's offset while it is known, else -1: a seek to where the descriptor
  // already stands (as a stream reading page after page asks) makes no system call.
  int64_t position_ = -1;
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_POSIX_FILE_H_
