#include <cstdint>
#include <cstring>

#include "utils.h"

namespace standin {

namespace {

constexpr int kGuidTextLength = 36;  // without braces
constexpr int kNibbleCount = 32;

bool IsDashPosition(int index) { return index == 8 || index == 13 || index == 18 || index == 23; }

// The value of a hexadecimal digit of either case, or -1.
int HexValue(wchar_t digit) {
  if (digit >= L'0' && digit <= L'9') return digit - L'0';
  if (digit >= L'a' && digit <= L'f') return digit - L'a' + 10;
  if (digit >= L'A' && digit <= L'F') return digit - L'A' + 10;
  return -1;
}

// Reads `count` bytes of nibbles, starting at `first`, as one big-endian number.
uint32_t ReadField(const uint8_t* nibbles, int first, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count * 2; ++i) {
    value = (value << 4) | nibbles[first * 2 + i];
  }
  return value;
}

}  // namespace

HRESULT TextToGuid(const NrxTextToGuidRequest* request) {
  const wchar_t* text = request->text;
  int length = request->length;
  if (text == nullptr || request->guid == nullptr) {
    return NRX_E_INVALIDARG;
  }
  if (length == kGuidTextLength + 2 && text[0] == L'{' && text[length - 1] == L'}') {
    ++text;
    length -= 2;
  }
  if (length != kGuidTextLength) {
    return NRX_E_INVALIDARG;
  }
  uint8_t nibbles[kNibbleCount];
  int count = 0;
  for (int i = 0; i < kGuidTextLength; ++i) {
    if (IsDashPosition(i)) {
      if (text[i] != L'-') return NRX_E_INVALIDARG;
      continue;
    }
    const int value = HexValue(text[i]);
    if (value < 0) return NRX_E_INVALIDARG;
    nibbles[count++] = static_cast<uint8_t>(value);
  }
  // The text shows each field most significant digit first; IID keeps the three leading
  // fields as native (little-endian) integers and the last eight bytes in text order.
  IID id;
  id.data1 = ReadField(nibbles, 0, 4);
  id.data2 = static_cast<uint16_t>(ReadField(nibbles, 4, 2));
  id.data3 = static_cast<uint16_t>(ReadField(nibbles, 6, 2));
  for (int i = 0; i < 8; ++i) {
    id.data4[i] = static_cast<uint8_t>(ReadField(nibbles, 8 + i, 1));
  }
  std::memcpy(request->guid, &id, sizeof(id));
  return NRX_S_OK;
}

}  // namespace standin
