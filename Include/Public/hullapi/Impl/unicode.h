// Unicode routines of the string header: a UTF-8 validator, single-value UTF-8 encoding and
// two-pass converters between UTF-8 bytes and strings of 32-bit elements, working without
// the base library. The byte form is RFC 3629 UTF-8 widened to the 5- and 6-byte forms of
// RFC 2279 (values up to 0x7FFFFFFF) and, in the string encoder only, a 7-byte form with the
// lead 0xFE for larger values. Overlong forms and surrogate values are never rejected.
// Decoded wide text holds UTF-16 units in 32-bit elements (a value above 0xFFFF becomes a
// surrogate pair); the encoder takes UTF-32 values and UTF-16 surrogate pairs alike.
// U+FFFD replaces bad input. No routine checks output capacity or writes a terminator:
// size the output with the counting forms first. Pure functions, safe from any thread.
#ifndef HULLAPI_IMPL_UNICODE_H_
#define HULLAPI_IMPL_UNICODE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace hullapi_detail {

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kMaxUnicodeValue = 0x10FFFF;

// Lead marker bits of a UTF-8 form by its byte count (index 7 is the string encoder's form).
constexpr uint8_t kUtf8LeadMarker[8] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

constexpr bool IsUtf8Continuation(uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

// Continuation bytes a lead byte announces, or -1 for a byte that cannot lead.
constexpr int Utf8ContinuationCount(uint8_t lead) {
  if (lead < 0x80) return 0;
  if (lead < 0xC0) return -1;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  if (lead < 0xFE) return 5;
  return -1;
}

// One UTF-8 sequence read from a byte range.
struct Utf8Sequence {
  enum Status {
    kComplete,  // value holds the decoded value
    kBadLead,   // the first byte cannot lead a sequence
    kBroken,    // fewer continuation bytes than the lead announced
  } status;
  uint32_t value;
};

// Reads the sequence at position, which must be before end, and advances position past the
// bytes it took. A broken sequence stops before the byte that interrupted it (or at end).
inline Utf8Sequence ReadUtf8Sequence(const uint8_t*& position, const uint8_t* end) {
  const uint8_t lead = *position++;
  const int continuations = Utf8ContinuationCount(lead);
  if (continuations < 0) return {Utf8Sequence::kBadLead, 0};
  if (continuations == 0) return {Utf8Sequence::kComplete, lead};
  uint32_t value = lead & (0x3Fu >> continuations);
  for (int taken = 0; taken < continuations; ++taken) {
    if (position == end || !IsUtf8Continuation(*position)) return {Utf8Sequence::kBroken, 0};
    value = (value << 6) | (*position++ & 0x3Fu);
  }
  return {Utf8Sequence::kComplete, value};
}

// Writes value in the byte form of length bytes (1 to 7), most significant bits first.
inline void WriteUtf8Form(uint32_t value, size_t length, char* out) {
  if (length == 1) {
    out[0] = char(value);
    return;
  }
  for (size_t i = length - 1; i > 0; --i) {
    out[i] = char(0x80 | (value & 0x3F));
    value >>= 6;
  }
  out[0] = char(kUtf8LeadMarker[length] | value);
}

// The next value of an element range: a high surrogate directly followed within the range
// by a low surrogate is taken together as one value. Advances position past what it took.
inline uint32_t NextEncoderValue(const wchar_t*& position, const wchar_t* last) {
  const uint32_t value = uint32_t(*position++);
  if (value >= 0xD800 && value <= 0xDBFF && position != last) {
    const uint32_t low = uint32_t(*position);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++position;
      return 0x10000 + (((value - 0xD800) << 10) | (low - 0xDC00));
    }
  }
  return value;
}

}  // namespace hullapi_detail

// Byte count EncodeUtf8Char gives value: 1 to 6, or 0 for 0x80000000 and above.
inline size_t Utf8CharLength(uint32_t value) {
  if (value < 0x80) return 1;
  if (value < 0x800) return 2;
  if (value < 0x10000) return 3;
  if (value < 0x200000) return 4;
  if (value < 0x4000000) return 5;
  if (value < 0x80000000) return 6;
  return 0;
}

// Writes value as UTF-8 into out (room for 6 bytes) and answers the byte count; writes
// nothing and answers 0 for values of 0x80000000 and above.
inline size_t EncodeUtf8Char(uint32_t value, char* out) {
  const size_t length = Utf8CharLength(value);
  if (length != 0) hullapi_detail::WriteUtf8Form(value, length, out);
  return length;
}

// True when the NUL-terminated text is valid: every lead byte has its continuation bytes and
// no value exceeds 0x10FFFF. With allowTruncatedEnd a last sequence cut short by the
// terminator is accepted. REQUIRES: text valid.
inline bool IsValidUtf8(const char* text, bool allowTruncatedEnd) {
  using hullapi_detail::Utf8Sequence;
  const uint8_t* position = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = position + std::strlen(text);
  while (position != end) {
    const Utf8Sequence sequence = hullapi_detail::ReadUtf8Sequence(position, end);
    switch (sequence.status) {
      case Utf8Sequence::kBadLead:
        return false;
      case Utf8Sequence::kBroken:
        return allowTruncatedEnd && position == end;
      case Utf8Sequence::kComplete:
        if (sequence.value > hullapi_detail::kMaxUnicodeValue) return false;
        break;
    }
  }
  return true;
}

// Writes the 16-bit value of a 3-byte UTF-8 sequence (low 4 bits of in[0], low 6 bits of
// in[1] and in[2]) into out[0..1], low byte first. Checks no marker bits.
inline void Utf8Char3ToUtf16LE(char* out, const char* in) {
  const uint32_t value = ((uint32_t(uint8_t(in[0])) & 0x0F) << 12) |
                         ((uint32_t(uint8_t(in[1])) & 0x3F) << 6) |
                         (uint32_t(uint8_t(in[2])) & 0x3F);
  out[0] = char(value & 0xFF);
  out[1] = char(value >> 8);
}

// Decodes the bytes [begin, end) into UTF-16 units held in 32-bit elements, one U+FFFD for
// each byte that cannot lead, each broken sequence (decoding resumes at the byte that broke
// it) and each value above 0x10FFFF. With a null out it only counts. Stores the number of
// elements in *count and answers true when no bad input was met. REQUIRES: count valid.
inline bool Utf8ToUtf16Units(wchar_t* out, size_t* count, const char* begin, const char* end) {
  using hullapi_detail::Utf8Sequence;
  size_t emitted = 0;
  bool good = true;
  const auto emit = [&](uint32_t unit) {
    if (out != nullptr) out[emitted] = wchar_t(unit);
    ++emitted;
  };
  const uint8_t* position = reinterpret_cast<const uint8_t*>(begin);
  const uint8_t* last = reinterpret_cast<const uint8_t*>(end);
  while (position != last) {
    const Utf8Sequence sequence = hullapi_detail::ReadUtf8Sequence(position, last);
    const uint32_t value = sequence.value;
    if (sequence.status != Utf8Sequence::kComplete || value > hullapi_detail::kMaxUnicodeValue) {
      emit(hullapi_detail::kReplacementCharacter);
      good = false;
    } else if (value <= 0xFFFF) {
      emit(value);
    } else {
      emit(0xD800 + ((value - 0x10000) >> 10));
      emit(0xDC00 + ((value - 0x10000) & 0x3FF));
    }
  }
  *count = emitted;
  return good;
}

namespace hullapi_detail {

// Byte count of value in the string encoder: the single-value form, or 7 for the values
// of 0x80000000 and above that the single-value form cannot hold.
inline size_t Utf8StringFormLength(uint32_t value) {
  const size_t length = Utf8CharLength(value);
  return length != 0 ? length : 7;
}

}  // namespace hullapi_detail

// Bytes Utf32ToUtf8Bytes writes for the elements [first, last).
inline size_t Utf32ToUtf8Length(const wchar_t* first, const wchar_t* last) {
  size_t bytes = 0;
  while (first != last) {
    bytes += hullapi_detail::Utf8StringFormLength(hullapi_detail::NextEncoderValue(first, last));
  }
  return bytes;
}

// Encodes the elements [first, last) as UTF-8 into out, a surrogate pair as one value and
// values of 0x80000000 and above in the 7-byte form; answers the position after the last
// byte written.
inline char* Utf32ToUtf8Bytes(char* out, const wchar_t* first, const wchar_t* last) {
  while (first != last) {
    const uint32_t value = hullapi_detail::NextEncoderValue(first, last);
    const size_t length = hullapi_detail::Utf8StringFormLength(value);
    hullapi_detail::WriteUtf8Form(value, length, out);
    out += length;
  }
  return out;
}

// Replaces target with the decoded wide text of length bytes, sized by one counting pass.
// Bad input shows as U+FFFD. An empty input (length 0 or negative) leaves target unchanged.
inline void Utf8ToWString(const char* bytes, int32_t length, std::wstring& target) {
  if (length <= 0) return;
  size_t count = 0;
  Utf8ToUtf16Units(nullptr, &count, bytes, bytes + length);
  target.resize(count);
  Utf8ToUtf16Units(&target[0], &count, bytes, bytes + length);
}

// Replaces target with the UTF-8 form of count elements, sized by one counting pass. An
// empty input (count 0 or negative) leaves target unchanged.
inline void Utf32ToUtf8String(const wchar_t* elements, int32_t count, std::string& target) {
  if (count <= 0) return;
  target.resize(Utf32ToUtf8Length(elements, elements + count));
  Utf32ToUtf8Bytes(&target[0], elements, elements + count);
}

namespace hullapi_detail {

// The wide characters that stand for the bytes 0x80-0xFF of a file name that are not part
// of a valid UTF-8 sequence (see WidePathToUtf8).
constexpr bool IsPathByteElement(uint32_t value) { return value >= 0xDC80 && value <= 0xDCFF; }

}  // namespace hullapi_detail

// The path form of Utf32ToUtf8String, for wide file names converted without the base
// library: an element U+DC80-U+DCFF that does not complete a surrogate pair becomes the byte
// 0x80-0xFF it stands for; every other element is encoded as by Utf32ToUtf8Bytes. An empty
// input (count 0 or negative) leaves target unchanged.
inline void Utf32ToUtf8PathString(const wchar_t* elements, int32_t count, std::string& target) {
  using hullapi_detail::IsPathByteElement;
  if (count <= 0) return;
  const wchar_t* const last = elements + count;
  size_t bytes = 0;
  for (const wchar_t* position = elements; position != last;) {
    const uint32_t value = hullapi_detail::NextEncoderValue(position, last);
    bytes += IsPathByteElement(value) ? 1 : hullapi_detail::Utf8StringFormLength(value);
  }
  target.resize(bytes);
  char* out = &target[0];
  for (const wchar_t* position = elements; position != last;) {
    const uint32_t value = hullapi_detail::NextEncoderValue(position, last);
    if (IsPathByteElement(value)) {
      *out++ = char(value - 0xDC00);
    } else {
      const size_t length = hullapi_detail::Utf8StringFormLength(value);
      hullapi_detail::WriteUtf8Form(value, length, out);
      out += length;
    }
  }
}

#endif  // HULLAPI_IMPL_UNICODE_H_
