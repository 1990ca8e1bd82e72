// Conversions between code sets through iconv, each on a descriptor of its own at a time,
// so they are safe for concurrent use.
#ifndef PLATFORM_COMMON_CODE_SET_CONVERT_H_
#define PLATFORM_COMMON_CODE_SET_CONVERT_H_

#include <cstddef>
#include <string>

namespace standin {

// iconv's name of wide text on this platform: 32-bit wchar_t holding UTF-32.
constexpr char kWideCodeSet[] = "UTF-32LE";
static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");

// Converts `in_bytes` bytes at `in` from code set `from` to code set `to`, writing at most
// `out_bytes` bytes at `out`; no terminator is added. Answers the bytes written, or -1 when
// a code set is unknown, the input is invalid or incomplete, or the output does not fit.
long ConvertCodeSet(const char* from, const char* to, const void* in, size_t in_bytes, void* out,
                    size_t out_bytes);

// UTF-8 text as wide text; false (and `wide` unspecified) when it is not valid UTF-8.
bool Utf8ToWide(const std::string& text, std::wstring* wide);

// Wide text as UTF-8; false (and `utf8` unspecified) when it holds a value that is no
// Unicode scalar value (a surrogate, or beyond U+10FFFF).
bool WideToUtf8(const std::wstring& wide, std::string* utf8);

}  // namespace standin

#endif  // PLATFORM_COMMON_CODE_SET_CONVERT_H_
