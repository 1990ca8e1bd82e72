// The file object of "module.base" and its size control.
#ifndef NRX_FILE_H_
#define NRX_FILE_H_

#include <cstdint>

#include "nrx_object.h"

// One file. Used by one thread at a time.
class INrxFile : public ISmartUnknown {
 public:
  virtual void Reserved1() = 0;
  // Opens a UTF-8 path with a C mode ("rb", "rb+"); the flag is reserved (false).
  virtual bool Open(const char* path, const char* mode, bool flag) = 0;
  virtual bool IsOpen() = 0;
  // Bytes transferred; 0 at the end of the file or on an error.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  virtual void Close() = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3() = 0;
  // The size in bytes, or -1 when it cannot be had.
  virtual int64_t GetSize() = 0;
  // 0 on success. Whence 0 is from the start, 1 from the position, 2 from the end.
  virtual int Seek(int64_t offset, int whence) = 0;
};

constexpr uint32_t NRX_FILE_CTL_SET_SIZE = 10001;  // data: the new size as uint64_t

// Control operations of a file, queried from its INrxFile.
class INrxFileControl : public ISmartUnknown {
 public:
  // True when the control was carried out.
  virtual bool Control(uint32_t code, void* data, uint32_t length) = 0;
};

// clang-format off
inline constexpr IID IID_INrxFile{0xB8ADED06, 0x13E3, 0x4D91, {0x9A, 0xC0, 0xAA, 0xAF, 0xBA, 0xFE, 0x63, 0x12}};
inline constexpr IID IID_INrxFileControl{0xB442BBA8, 0xA9D8, 0x4524, {0x96, 0xB4, 0x02, 0x2D, 0xBF, 0x6E, 0x34, 0xFF}};
// clang-format on
NRX_BIND_IID(INrxFile, IID_INrxFile);
NRX_BIND_IID(INrxFileControl, IID_INrxFileControl);

#endif  // NRX_FILE_H_
