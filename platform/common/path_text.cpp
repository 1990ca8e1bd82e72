#include "path_text.h"

#include <cstdint>

namespace standin {
namespace {

constexpr uint32_t kFirstEscape = 0xDC80;  // stands for the byte 0x80
constexpr uint32_t kLastEscape = 0xDCFF;   // stands for the byte 0xFF

bool IsContinuation(uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the valid UTF-8 sequence at `at` (before `end`) and its value; 0 when the
// bytes there are no valid sequence. The bounds of the second byte rule out overlong forms
// (after 0xE0 and 0xF0), surrogates (after 0xED) and values above U+10FFFF (after 0xF4).
size_t ValidSequence(const uint8_t* at, const uint8_t* end, uint32_t* value) {
  const uint8_t lead = at[0];
  if (lead < 0x80) {
    *value = lead;
    return 1;
  }
  uint8_t low = 0x80, high = 0xBF;
  size_t length;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<size_t>(end - at) < length || at[1] < low || at[1] > high) return 0;
  uint32_t decoded = lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(at[i])) return 0;
    decoded = (decoded << 6) | (at[i] & 0x3Fu);
  }
  *value = decoded;
  return length;
}

// The UTF-8 bytes of a scalar value (below 0x110000, not a surrogate) into `out`, room for
// 4; answers their count.
size_t EncodeScalar(uint32_t value, uint8_t* out) {
  if (value < 0x80) {
    out[0] = static_cast<uint8_t>(value);
    return 1;
  }
  const size_t length = value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
  for (size_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<uint8_t>(0x80 | (value & 0x3F));
    value >>= 6;
  }
  constexpr uint8_t kLeadMarker[] = {0, 0, 0xC0, 0xE0, 0xF0};
  out[0] = static_cast<uint8_t>(kLeadMarker[length] | value);
  return length;
}

}  // namespace

long PathBytesToWide(const char* bytes, size_t length, wchar_t* out, size_t capacity) {
  const auto* at = reinterpret_cast<const uint8_t*>(bytes);
  const uint8_t* const end = at + length;
  size_t written = 0;
  while (at != end) {
    if (written == capacity) return -1;
    uint32_t value = 0;
    const size_t taken = ValidSequence(at, end, &value);
    // A byte that starts no valid sequence is escaped alone; decoding goes on after it, so
    // the continuation bytes of a broken sequence are escaped one by one as well.
    out[written++] = static_cast<wchar_t>(taken != 0 ? value : kFirstEscape + (*at - 0x80u));
    at += taken != 0 ? taken : 1;
  }
  return static_cast<long>(written);
}

long WideToPathBytes(const wchar_t* wide, size_t length, char* out, size_t capacity) {
  size_t written = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto value = static_cast<uint32_t>(wide[i]);
    uint8_t encoded[4];
    size_t count;
    if (value >= kFirstEscape && value <= kLastEscape) {
      encoded[0] = static_cast<uint8_t>(value - kFirstEscape + 0x80);
      count = 1;
    } else if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
      return -1;
    } else {
      count = EncodeScalar(value, encoded);
    }
    if (capacity - written < count) return -1;
    for (size_t j = 0; j < count; ++j) out[written++] = static_cast<char>(encoded[j]);
  }
  return static_cast<long>(written);
}

bool WideToPath(const std::wstring& wide, std::string* bytes) {
  // Every character yields at most four bytes.
  constexpr size_t kMaxBytes = 4;
  bytes->assign(wide.size() * kMaxBytes, '\0');
  const long written = WideToPathBytes(wide.data(), wide.size(), &(*bytes)[0], bytes->size());
  if (written < 0) return false;
  bytes->resize(static_cast<size_t>(written));
  return true;
}

std::wstring PathToWide(const std::string& bytes) {
  // Every byte yields at most one character.
  std::wstring wide(bytes.size(), L'\0');
  const long written = PathBytesToWide(bytes.data(), bytes.size(), &wide[0], wide.size());
  wide.resize(written < 0 ? 0 : static_cast<size_t>(written));
  return wide;
}

}  // namespace standin
