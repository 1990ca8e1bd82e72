#include "json_text.h"

#include <cstdio>

namespace jzscan {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `text`, or 0. Overlong forms, surrogates and
// values above U+10FFFF are invalid; the bounds of the second byte rule them out.
size_t ValidSequenceLength(const unsigned char* text) {
  const unsigned char lead = text[0];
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

void AppendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
  }
  char code[8];
  std::snprintf(code, sizeof code, "\\u%04x", byte);
  out += code;
}

}  // namespace

void AppendJsonString(std::string& out, const char* text) {
  if (text == nullptr) {
    out += "null";
    return;
  }
  out += '"';
  for (auto* at = reinterpret_cast<const unsigned char*>(text); *at != 0;) {
    if (*at < 0x80) {
      if (*at < 0x20 || *at == '"' || *at == '\\') {
        AppendEscaped(out, *at);
      } else {
        out += static_cast<char>(*at);
      }
      ++at;
    } else if (const size_t length = ValidSequenceLength(at)) {
      out.append(reinterpret_cast<const char*>(at), length);
      at += length;
    } else {
      out += "\\ufffd";
      ++at;
    }
  }
  out += '"';
}

}  // namespace jzscan
