// File names as wide text and back. A name is bytes that need not be UTF-8; the path form
// keeps every name: a byte 0x80-0xFF that is not part of a valid UTF-8 sequence becomes the
// wide character U+DC80 + (byte - 0x80), a lone low surrogate that no valid text holds, and
// U+DC80-U+DCFF become those bytes again. Valid UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF) converts as it does in the plain form. Pure functions,
// safe for concurrent use.
#ifndef PLATFORM_COMMON_PATH_TEXT_H_
#define PLATFORM_COMMON_PATH_TEXT_H_

#include <cstddef>
#include <string>

namespace standin {

// Decodes `length` bytes of a name into at most `capacity` wide characters at `out`; no
// terminator is added. Answers the characters written, or -1 when they do not fit.
long PathBytesToWide(const char* bytes, size_t length, wchar_t* out, size_t capacity);

// Encodes `length` wide characters of a name into at most `capacity` bytes at `out`; no
// terminator is added. Answers the bytes written, or -1 when they do not fit or a character
// is neither a Unicode scalar value nor one of U+DC80-U+DCFF (U+DC7F, U+D800, U+110000).
long WideToPathBytes(const wchar_t* wide, size_t length, char* out, size_t capacity);

// The bytes of a wide name, for opening it; false (and `bytes` unspecified) when it holds a
// character WideToPathBytes cannot encode.
bool WideToPath(const std::wstring& wide, std::string* bytes);

// The wide form of a name's bytes, for showing it; every name has one.
std::wstring PathToWide(const std::string& bytes);

}  // namespace standin

#endif  // PLATFORM_COMMON_PATH_TEXT_H_
