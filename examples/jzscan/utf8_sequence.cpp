#include "utf8_sequence.h"

namespace jzscan {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

size_t ValidUtf8SequenceLength(const unsigned char* text) {
  const unsigned char lead = text[0];
  // The bounds of the second byte rule out overlong forms, surrogates and values above
  // U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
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
  if (text[1] < low || text[1] > high) return 0;  // also stops at the terminating NUL
  for (size_t i = 2; i < length; ++i)
    if (!IsContinuation(text[i])) return 0;
  return length;
}

}  // namespace jzscan
