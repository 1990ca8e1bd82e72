// The file object of the base library behind a file stream.
#ifndef BASE_STREAMS_BAPI_FILE_H_
#define BASE_STREAMS_BAPI_FILE_H_

#include <cstdint>

#include "base/object/nrx_object_impl.h"
#include "nrx_file.h"

// Wraps INrxFile of "module.base", made on first use, and its INrxFileControl, queried
// on the first SetSize. Without a file object the operations answer false, false, 0, 0,
// nothing, -1 and -1; SetSize answers false without a control object. The destructor
// closes a file still open. Used by one thread at a time; nothing throws.
class CBapiFile : public Base::CNonCopyable {
 public:
  CBapiFile() = default;
  ~CBapiFile();

  bool Open(const char* path, const char* mode, bool flag);
  bool IsOpen();
  uint32_t Read(void* buffer, uint32_t count);
  uint32_t Write(const void* buffer, uint32_t count);
  void Close();
  int64_t GetSize();
  // 0 on success.
  int Seek(int64_t offset, int whence);
  // True when the file now has `size` bytes. Does not make the file object.
  bool SetSize(uint64_t size);

 private:
  // True when the file object exists, making it when it does not yet.
  bool EnsureFile();

  _nrx_smart_ptr_t<INrxFile> file_;
  _nrx_smart_ptr_t<INrxFileControl> control_;
};

#endif  // BASE_STREAMS_BAPI_FILE_H_
