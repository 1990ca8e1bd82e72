// The holder of the base library's conversion object and the requests it takes.
#ifndef BASE_LOADER_UTILS_HELPER_H_
#define BASE_LOADER_UTILS_HELPER_H_

#include <mutex>

#include "base/object/nrx_smart_ptr.h"
#include "nrx_base.h"

namespace NrxBase {

// Keeps the INrxUtils object of libnrxbase.so. Each library open pushes one more handle,
// closed by the last tear-down. A holder that could not make the object (the base library
// was not up yet) tries again at its next use instead of keeping the empty answer.
class CUtilsHelper {
 public:
  CUtilsHelper() { Load(); }
  CUtilsHelper(const CUtilsHelper&) = delete;
  CUtilsHelper& operator=(const CUtilsHelper&) = delete;

  // A counted copy of the object; null when it cannot be had.
  _nrx_smart_ptr_t<INrxUtils> GetUtils();

 private:
  void Load();

  std::mutex mutex_;
  _nrx_smart_ptr_t<INrxUtils> utils_;
  void* handle_ = nullptr;
};

// The process-wide holder's object; null without one (also during a teardown).
_nrx_smart_ptr_t<INrxUtils> GetProcessUtils() noexcept;

// Converts `source_length` wide characters into `destination` (capacity in bytes,
// terminator included) in a code page. Answers the bytes written without the terminator,
// or -1 when the conversion failed.
int WideToMultiByte(INrxUtils* utils, int code_page, const wchar_t* source, int source_length,
                    char* destination, int destination_capacity);
// The reverse: bytes to wide characters (capacity in wide characters, terminator
// included). Answers the characters written, or -1.
int MultiByteToWide(INrxUtils* utils, int code_page, const char* source, int source_length,
                    wchar_t* destination, int destination_capacity);
// Parses an id text into 16 bytes; true on success.
bool TextToGuid(INrxUtils* utils, const wchar_t* text, int length, void* guid16);

}  // namespace NrxBase

#endif  // BASE_LOADER_UTILS_HELPER_H_
