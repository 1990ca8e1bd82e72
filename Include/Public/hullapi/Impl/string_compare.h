// Measuring, testing, comparing, searching and tokenising routines of the string header,
// for narrow (8-bit), wide (32-bit wchar_t) and UTF-16 (char16_t) NUL-terminated strings.
// Case-insensitive routines fold ASCII letters only and consult no locale. Every routine is
// a pure function of its arguments (the tokenizer keeps its position in the caller's save
// pointer), safe from any thread. Null pointers are accepted only where a comment says so.
#ifndef HULLAPI_IMPL_STRING_COMPARE_H_
#define HULLAPI_IMPL_STRING_COMPARE_H_

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

#include "string_bounded.h"

// Length of a narrow or wide string; 0 for null.
inline size_t SafeStrLen(const char* text) { return text == nullptr ? 0 : std::strlen(text); }
inline size_t SafeWcsLen(const wchar_t* text) { return text == nullptr ? 0 : std::wcslen(text); }

// True for null and for an empty string.
inline bool IsNullOrEmptyW(const wchar_t* text) { return text == nullptr || text[0] == L'\0'; }

// Number of 16-bit units before the first zero unit. REQUIRES: text valid.
inline size_t Utf16Len(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

// Compares a UTF-16 string with a wide string, taking each wide character by its low 16
// bits, so a character above U+FFFF matches the unit holding its low 16 bits. Answers -1, 0
// or 1. Where the UTF-16 string ends opposite a wide character that is not the terminator
// but has zero low 16 bits (U+10000, U+20000, ...), the UTF-16 string is the shorter one
// and the answer is -1, as for any proper prefix. REQUIRES: both pointers valid.
inline int Utf16WcsCmp(const char16_t* utf16, const wchar_t* wide) {
  for (;; ++utf16, ++wide) {
    const int difference = int(uint16_t(*utf16)) - int(uint16_t(*wide));
    if (difference != 0) return difference < 0 ? -1 : 1;
    if (*wide == L'\0') return 0;
    if (*utf16 == u'\0') return -1;
  }
}

// Compares at most count characters, folding ASCII capitals; answers the difference of the
// first differing folded characters as signed 8-bit values (a byte from 0x80 up counts as
// negative), else 0. Answers 0 when either pointer is null or count is 0.
inline int SafeStrNICmp(const char* first, const char* second, size_t count) {
  if (first == nullptr || second == nullptr) return 0;
  for (size_t i = 0; i < count; ++i) {
    const signed char a = hullapi_detail::AsciiToLower<signed char>(first[i]);
    const signed char b = hullapi_detail::AsciiToLower<signed char>(second[i]);
    if (a != b) return int(a) - int(b);
    if (a == 0) return 0;
  }
  return 0;
}

// Compares at most count wide characters, folding ASCII capitals; answers 1 when the first
// differing folded character of first is greater (signed comparison), -1 when it is smaller,
// else 0. REQUIRES: both pointers valid unless count is 0.
inline int SafeWcsNICmp(const wchar_t* first, const wchar_t* second, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const wchar_t a = hullapi_detail::AsciiToLower(first[i]);
    const wchar_t b = hullapi_detail::AsciiToLower(second[i]);
    if (a != b) return a > b ? 1 : -1;
    if (a == L'\0') return 0;
  }
  return 0;
}

// Whole-string ASCII case-insensitive compare: <0, 0 or >0 in the order wcscasecmp gives
// ASCII text, without consulting the locale. REQUIRES: both pointers valid.
inline int WcsICmp(const wchar_t* first, const wchar_t* second) {
  return SafeWcsNICmp(first, second, SIZE_MAX);
}

namespace hullapi_detail {

template <typename Char>
const Char* FindIgnoringAsciiCase(const Char* haystack, const Char* needle) {
  if (*needle == Char(0)) return haystack;
  for (; *haystack != Char(0); ++haystack) {
    const Char* h = haystack;
    const Char* n = needle;
    while (*n != Char(0) && AsciiToLower(*h) == AsciiToLower(*n)) {
      ++h;
      ++n;
    }
    if (*n == Char(0)) return haystack;
    // The haystack ran out under the needle: no later start can match either.
    if (*h == Char(0)) return nullptr;
  }
  return nullptr;
}

}  // namespace hullapi_detail

// First position of needle in haystack, folding ASCII capitals on both sides; haystack
// itself for an empty needle, null when there is no match. REQUIRES: both pointers valid.
inline const char* SafeStrIStr(const char* haystack, const char* needle) {
  return hullapi_detail::FindIgnoringAsciiCase(haystack, needle);
}
inline const wchar_t* SafeWcsIStr(const wchar_t* haystack, const wchar_t* needle) {
  return hullapi_detail::FindIgnoringAsciiCase(haystack, needle);
}

// Re-entrant tokenizer with the rules of wcstok: pass the string on the first call and null
// afterwards to continue from *save. Runs of delimiters separate like one, leading and
// trailing delimiters yield no empty tokens, and the delimiter set may change between calls.
// The delimiter after a token is overwritten with the terminator; *save becomes null once
// the string's terminator has been reached. REQUIRES: delimiters and save valid.
inline wchar_t* SafeWcsTok(wchar_t* text, const wchar_t* delimiters, wchar_t** save) {
  if (text == nullptr) text = *save;
  if (text == nullptr) return nullptr;
  text += std::wcsspn(text, delimiters);
  if (*text == L'\0') {
    *save = nullptr;
    return nullptr;
  }
  wchar_t* end = text + std::wcscspn(text, delimiters);
  if (*end == L'\0') {
    *save = nullptr;
  } else {
    *end = L'\0';
    *save = end + 1;
  }
  return text;
}

// Reads a base-10 int the way std::stoi does: leading white space skipped, an optional sign,
// the digits, and any trailing characters ignored ("12x" is 12). Answers nullopt for null,
// for text holding no number and for a number outside int's range; never throws. Only ASCII
// white space and digits count, so the result does not depend on the locale.
inline std::optional<int> WcsToInt(const wchar_t* text) {
  if (text == nullptr) return std::nullopt;
  while (*text == L' ' || (*text >= L'\t' && *text <= L'\r')) ++text;
  const bool negative = *text == L'-';
  if (*text == L'-' || *text == L'+') ++text;
  if (*text < L'0' || *text > L'9') return std::nullopt;
  // Accumulated as a magnitude, whose limit is one larger for a negative number.
  const uint64_t limit = negative ? uint64_t(INT_MAX) + 1 : uint64_t(INT_MAX);
  uint64_t magnitude = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    magnitude = magnitude * 10 + uint64_t(*text - L'0');
    if (magnitude > limit) return std::nullopt;
  }
  return negative ? int(-int64_t(magnitude)) : int(magnitude);
}

#endif  // HULLAPI_IMPL_STRING_COMPARE_H_
