// INrxUtils of libnrxbase.so and of "module.base": code-page conversion, text to interface
// id, and sleeping.
#ifndef PLATFORM_COMMON_UTILS_H_
#define PLATFORM_COMMON_UTILS_H_

#include "nrx_base.h"
#include "standin_object.h"

namespace standin {

// Runs the commands NRX_UTILS_WIDE_TO_MULTIBYTE, NRX_UTILS_MULTIBYTE_TO_WIDE,
// NRX_UTILS_TEXT_TO_GUID and NRX_UTILS_SLEEP on their request records. A null request
// answers NRX_E_INVALIDARG, any other command NRX_E_NOTIMPL. Safe for concurrent use.
class Utils final : public Object<INrxUtils, IID_INrxUtils> {
 public:
  HRESULT Execute(int command, void* request) override;
};

// Converts the request's source in its code page (65001 UTF-8, 936 GBK, or the path form
// NRX_CODE_PAGE_UTF8_PATH of file names) to wide text (`to_wide`) or from wide text. Writes
// at most capacity - 1 units, a terminator, and the count without it into result. Output
// that does not fit, or input that cannot be converted, fails with result 0 and, whenever
// the destination is usable (non-null, capacity at least 1), an empty string there. Invalid
// arguments answer NRX_E_INVALIDARG.
HRESULT ConvertText(bool to_wide, NrxConvertRequest* request);

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" of exactly `length` characters, optionally
// in one pair of braces, into the 16 bytes of an IID. Anything else answers NRX_E_INVALIDARG
// and leaves the output untouched.
HRESULT TextToGuid(const NrxTextToGuidRequest* request);

}  // namespace standin

#endif  // PLATFORM_COMMON_UTILS_H_
