/*
 * Writes a C string as JSON in one pass: ASCII is copied or escaped byte by byte, valid UTF-8
 * sequences are copied whole, and other bytes are replaced.
 */
#include "json_text.h"

#include <cstdio>

#include "utf8_sequence.h"

namespace jzscan {
namespace {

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
  // Read as unsigned, since a signed char of 0x80 or more would be negative and pass for a control
  // character.
  for (auto* at = reinterpret_cast<const unsigned char*>(text); *at != 0;) {
    if (*at < 0x80) {
      if (*at < 0x20 || *at == '"' || *at == '\\') {
        AppendEscaped(out, *at);
      } else {
        out += static_cast<char>(*at);
      }
      ++at;
    } else if (const size_t length = ValidUtf8SequenceLength(at)) {
      out.append(reinterpret_cast<const char*>(at), length);
      at += length;
    } else {
      // Moves on by one byte only, so a valid character right after a bad byte is kept.
      out += "\\ufffd";
      ++at;
    }
  }
  out += '"';
}

}  // namespace jzscan
