// Wide text to UTF-8 (or code page 936) and back, through the base library's converter.
#ifndef HULLAPI_IMPL_CODEPAGE_H_
#define HULLAPI_IMPL_CODEPAGE_H_

#include <climits>
#include <string>

#include "hullapi/Impl/base_services.h"
#include "hullapi/Impl/string_compare.h"
#include "hullapi/Impl/temp_buffer.h"
#include "nrx_base.h"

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

// Converts `length` (non-zero) units of `text` with `convert` (a base library service) into
// a scratch buffer of `capacity` units, the terminator included: an empty string when the
// buffer cannot be had or the converter fails (also without the base library).
template <class Out, class In, class Convert>
std::basic_string<Out> ConvertThroughBase(const In* text, size_t length, size_t capacity,
                                          Convert convert) {
  CTempBuffer<Out> buffer(capacity, false);
  if (buffer.GetSize() == 0) return std::basic_string<Out>();
  int written = convert(text, static_cast<int>(length), buffer.GetBuffer(),
                        static_cast<int>(buffer.GetSize()));
  if (written <= 0) return std::basic_string<Out>();
  return std::basic_string<Out>(buffer.GetString(), static_cast<size_t>(written));
}

// Wide text in a code page, with 4 bytes per character and the terminator; a length
// whose buffer size would overflow is refused.
inline std::string WideToCodePage(const wchar_t* text, int code_page) {
  size_t length = SafeWcsLen(text);
  if (length == 0 || length > (INT_MAX - 1) / 4) return GetStaticEmptyString().narrow;
  return ConvertThroughBase<char>(
      text, length, 4 * length + 1,
      [code_page](const wchar_t* source, int count, char* out, int capacity) {
        return hullapi_base::WideToMultiByte(code_page, source, count, out, capacity);
      });
}

// Text in a code page as wide text, with 2 x bytes + 4 wide characters of room, the
// terminator included; a length whose buffer size would overflow is refused.
inline std::wstring CodePageToWide(const char* text, int code_page) {
  size_t length = SafeStrLen(text);
  if (length == 0 || length > (INT_MAX - 4) / 2) return GetStaticEmptyString().wide;
  return ConvertThroughBase<wchar_t>(
      text, length, 2 * length + 4,
      [code_page](const char* source, int count, wchar_t* out, int capacity) {
        return hullapi_base::MultiByteToWide(code_page, source, count, out, capacity);
      });
}

}  // namespace hullapi_detail

// Wide text in UTF-8; empty for null or empty input, without the base library, or when
// the text cannot be converted.
inline std::string WideToUtf8(const wchar_t* text) {
  return hullapi_detail::WideToCodePage(text, NRX_CODE_PAGE_UTF8);
}
inline std::string WToUtf8(const wchar_t* text) { return WideToUtf8(text); }

// Wide text in code page 936, as WideToUtf8.
inline std::string WideToAnsi(const wchar_t* text) {
  return hullapi_detail::WideToCodePage(text, NRX_CODE_PAGE_GBK);
}

// UTF-8 as wide text; empty as for WideToUtf8.
inline std::wstring Utf8ToWide(const char* text) {
  return hullapi_detail::CodePageToWide(text, NRX_CODE_PAGE_UTF8);
}
inline std::wstring Utf8ToW(const char* text) { return Utf8ToWide(text); }

// The path forms, for file names, which are bytes and need not be UTF-8: a byte 0x80-0xFF
// that is not part of a valid UTF-8 sequence is the wide character U+DC80 + (byte - 0x80),
// and U+DC80-U+DCFF are those bytes again, so every name the host gives survives the way
// to wide text and back. Valid UTF-8 and all other wide text convert as in the plain forms;
// empty as for WideToUtf8 (a wide name holding another surrogate cannot be converted).
inline std::string WidePathToUtf8(const wchar_t* path) {
  return hullapi_detail::WideToCodePage(path, NRX_CODE_PAGE_UTF8_PATH);
}
inline std::wstring Utf8PathToWide(const char* path) {
  return hullapi_detail::CodePageToWide(path, NRX_CODE_PAGE_UTF8_PATH);
}

#endif  // HULLAPI_IMPL_CODEPAGE_H_
