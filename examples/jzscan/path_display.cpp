/*
 * Copies a name piece by piece, keeping ASCII and valid multi-byte sequences and escaping any
 * other byte alone, so checking resumes at the very next byte.
 */
#include "path_display.h"

#include <cstdio>

#include "utf8_sequence.h"

namespace jzscan {

std::string DisplayPath(const std::string& path) {
  std::string shown;
  for (auto* at = reinterpret_cast<const unsigned char*>(path.c_str()); *at != 0;) {
    if (*at < 0x80) {
      shown += static_cast<char>(*at++);
    } else if (const size_t length = ValidUtf8SequenceLength(at)) {
      shown.append(reinterpret_cast<const char*>(at), length);
      at += length;
    } else {
      // Room for a backslash, x, two digits and the NUL.
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", *at++);
      shown += code;
    }
  }
  return shown;
}

}  // namespace jzscan
