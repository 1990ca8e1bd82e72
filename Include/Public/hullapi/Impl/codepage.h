// Wide text to UTF-8 (or code page 936) and back, through the base library's converter.
#ifndef HULLAPI_IMPL_CODEPAGE_H_
#define HULLAPI_IMPL_CODEPAGE_H_

#include <climits>
#include <string>

#include "base/temp_buffer.h"
#include "base/utils_helper.h"
#include "hullapi/Impl/string_compare.h"

// The empty narrow and wide strings handed out when there is nothing to convert.
struct CEmptyStrings {
  std::string narrow;
  std::wstring wide;
};

inline const CEmptyStrings& GetStaticEmptyString() {
  static const CEmptyStrings empty;
  return empty;
}

namespace hullapi_detail {

// Converts wide text into a code page: an empty string for null or empty input, without
// the base library, or when the converter fails. The buffer holds 4 bytes per character
// and the terminator; a length whose buffer size would overflow is refused.
inline std::string WideToCodePage(const wchar_t* text, int code_page) {
  size_t length = SafeWcsLen(text);
  if (length == 0 || length > (INT_MAX - 1) / 4) return GetStaticEmptyString().narrow;
  CTempBuffer<char> buffer(4 * length + 1, false);
  if (buffer.GetSize() == 0) return GetStaticEmptyString().narrow;
  _nrx_smart_ptr_t<INrxUtils> utils = NrxBase::GetProcessUtils();
  if (!utils) return GetStaticEmptyString().narrow;
  int written = NrxBase::WideToMultiByte(utils, code_page, text, static_cast<int>(length),
                                         buffer.GetBuffer(), static_cast<int>(buffer.GetSize()));
  if (written <= 0) return GetStaticEmptyString().narrow;
  return std::string(buffer.GetString(), static_cast<size_t>(written));
}

}  // namespace hullapi_detail

// Wide text in UTF-8.
inline std::string WideToUtf8(const wchar_t* text) {
  return hullapi_detail::WideToCodePage(text, NRX_CODE_PAGE_UTF8);
}
inline std::string WToUtf8(const wchar_t* text) { return WideToUtf8(text); }

// Wide text in code page 936.
inline std::string WideToAnsi(const wchar_t* text) {
  return hullapi_detail::WideToCodePage(text, NRX_CODE_PAGE_GBK);
}

// UTF-8 as wide text: an empty string for null or empty input, without the base library,
// or when the converter fails. The buffer holds 2 x bytes + 4 wide characters, the
// terminator included.
inline std::wstring Utf8ToWide(const char* text) {
  size_t length = SafeStrLen(text);
  if (length == 0 || length > (INT_MAX - 4) / 2) return GetStaticEmptyString().wide;
  CTempBuffer<wchar_t> buffer(2 * length + 4, false);
  if (buffer.GetSize() == 0) return GetStaticEmptyString().wide;
  _nrx_smart_ptr_t<INrxUtils> utils = NrxBase::GetProcessUtils();
  if (!utils) return GetStaticEmptyString().wide;
  int written = NrxBase::MultiByteToWide(utils, NRX_CODE_PAGE_UTF8, text, static_cast<int>(length),
                                         buffer.GetBuffer(), static_cast<int>(buffer.GetSize()));
  if (written <= 0) return GetStaticEmptyString().wide;
  return std::wstring(buffer.GetString(), static_cast<size_t>(written));
}
inline std::wstring Utf8ToW(const char* text) { return Utf8ToWide(text); }

#endif  // HULLAPI_IMPL_CODEPAGE_H_
