// Length in bytes of a narrow or a wide NUL-terminated string, with or without its
// terminator, for callers that hand a text to a byte-oriented routine such as a digest.
// A null pointer has no bytes. Pure functions, safe from any thread.
#ifndef HULLAPI_IMPL_BYTE_LENGTH_H_
#define HULLAPI_IMPL_BYTE_LENGTH_H_

#include <cstddef>
#include <cstring>
#include <cwchar>

inline size_t StrByteLen(const char* text, bool with_terminator) {
  if (text == nullptr) return 0;
  return strlen(text) + (with_terminator ? 1 : 0);
}

// A wide character is 4 bytes on this platform.
inline size_t WcsByteLen(const wchar_t* text, bool with_terminator) {
  static_assert(sizeof(wchar_t) == 4, "wide texts are counted in 4-byte characters");
  if (text == nullptr) return 0;
  return (wcslen(text) + (with_terminator ? 1 : 0)) * sizeof(wchar_t);
}

#endif  // HULLAPI_IMPL_BYTE_LENGTH_H_
