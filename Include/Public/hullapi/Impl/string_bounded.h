// Small value and buffer routines of the string header: minimum and maximum of two
// integers, bounded and size-checked copies, and in-place ASCII case mapping, for narrow
// (8-bit) and wide (32-bit wchar_t) NUL-terminated strings. Counts and sizes are in
// characters of the string's own width. Nothing here allocates or consults a locale; every
// routine is a pure function of its arguments and the caller's buffers, safe from any thread.
#ifndef HULLAPI_IMPL_STRING_BOUNDED_H_
#define HULLAPI_IMPL_STRING_BOUNDED_H_

#include <cstddef>
#include <cstdint>
#include <string>

static_assert(sizeof(unsigned long) == 8 && sizeof(unsigned long long) == 8,
              "both 64-bit minimum/maximum overloads need 64-bit types");

inline uint32_t MinU32(uint32_t a, uint32_t b) { return a < b ? a : b; }
inline uint32_t MaxU32(uint32_t a, uint32_t b) { return a > b ? a : b; }

// Two overloads each, for unsigned long (uint64_t on this platform) and unsigned long long,
// so both spellings of a 64-bit unsigned value pass without a cast.
inline unsigned long MinU64(unsigned long a, unsigned long b) { return a < b ? a : b; }
inline unsigned long MaxU64(unsigned long a, unsigned long b) { return a > b ? a : b; }
inline unsigned long long MinU64(unsigned long long a, unsigned long long b) {
  return a < b ? a : b;
}
inline unsigned long long MaxU64(unsigned long long a, unsigned long long b) {
  return a > b ? a : b;
}

inline int32_t MinI32(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t MaxI32(int32_t a, int32_t b) { return a > b ? a : b; }

namespace hullapi_detail {

// ASCII-only case folding; bytes from 0x80 up (negative as signed char) and wide
// characters above 0x7F never fall in either range.
template <typename Char>
constexpr Char AsciiToLower(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? Char(c + 0x20) : c;
}

template <typename Char>
constexpr Char AsciiToUpper(Char c) {
  return (c >= Char('a') && c <= Char('z')) ? Char(c - 0x20) : c;
}

template <typename Char>
Char* BoundedCopy(Char* destination, size_t count, const Char* source) {
  for (Char* out = destination; count != 0; --count) {
    *out = *source;
    if (*source == Char(0)) break;
    ++out;
    ++source;
  }
  return destination;
}

template <typename Char>
int SizeCheckedCopy(Char* destination, size_t size, const Char* source) {
  if (size == 0 || destination == nullptr || source == nullptr) return 1;
  const size_t length = std::char_traits<Char>::length(source);
  if (size < length + 1) return 1;
  std::char_traits<Char>::copy(destination, source, length + 1);
  return 0;
}

// A negative count sets no bound: it is never decremented, which keeps the walk free of
// signed overflow on very long strings.
template <typename Char, Char (*Map)(Char)>
Char* MapCase(Char* text, int32_t count) {
  for (Char* p = text; *p != Char(0) && count != 0; ++p) {
    *p = Map(*p);
    if (count > 0) --count;
  }
  return text;
}

}  // namespace hullapi_detail

// Copies source into destination until the terminator has been copied or count characters
// have been written, whichever comes first. Writes nothing after the terminator; when count
// runs out first the destination is left unterminated. Returns destination.
// REQUIRES: both pointers valid (neither is tested for null).
inline char* SafeStrNCpy(char* destination, size_t count, const char* source) {
  return hullapi_detail::BoundedCopy(destination, count, source);
}
inline wchar_t* SafeWcsNCpy(wchar_t* destination, size_t count, const wchar_t* source) {
  return hullapi_detail::BoundedCopy(destination, count, source);
}

// Copies the whole source with its terminator and returns 0, or returns 1 and leaves the
// destination untouched when size is 0, either pointer is null or the source with its
// terminator does not fit in size characters.
inline int SafeStrCpy(char* destination, size_t size, const char* source) {
  return hullapi_detail::SizeCheckedCopy(destination, size, source);
}
inline int SafeWcsCpy(wchar_t* destination, size_t size, const wchar_t* source) {
  return hullapi_detail::SizeCheckedCopy(destination, size, source);
}

// Maps ASCII letters in place up to the terminator or count characters, whichever comes
// first; a negative count means no bound, a count of 0 changes nothing. Returns text.
// REQUIRES: text valid.
inline char* SafeStrLwr(char* text, int32_t count) {
  return hullapi_detail::MapCase<char, hullapi_detail::AsciiToLower<char>>(text, count);
}
inline char* SafeStrUpr(char* text, int32_t count) {
  return hullapi_detail::MapCase<char, hullapi_detail::AsciiToUpper<char>>(text, count);
}
inline wchar_t* SafeWcsLwr(wchar_t* text, int32_t count) {
  return hullapi_detail::MapCase<wchar_t, hullapi_detail::AsciiToLower<wchar_t>>(text, count);
}
inline wchar_t* SafeWcsUpr(wchar_t* text, int32_t count) {
  return hullapi_detail::MapCase<wchar_t, hullapi_detail::AsciiToUpper<wchar_t>>(text, count);
}

#endif  // HULLAPI_IMPL_STRING_BOUNDED_H_
