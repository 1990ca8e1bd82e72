/*
 * Turns a cabinet member's stored name into the path it is written to. UnixPathSeparators first
 * judges from the whole file list which slash separates folders; CreateOutputName then takes that
 * answer and rewrites one name, decoding and re-encoding it when it is UTF-8. The "../"
 * replacement runs last, on the finished text, so it sees the separators after they have been
 * converted.
 */
#include "update/cab_output_name.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {

// Length of the first path element of `name` with the separator that ends it; 0 when the
// name holds neither separator.
size_t FirstElementLength(const char* name) {
  const size_t length = std::strcspn(name, "/\\");
  // The separator is counted: "dir\\a.txt" gives 4.
  return name[length] == '\0' ? 0 : length + 1;
}

// Decodes one character of 1 to 6 bytes at `*at`, moving past it. False when the sequence
// runs past the name's terminator.
bool DecodeUtf8(const unsigned char*& at, unsigned long& character) {
  const unsigned char lead = *at;
  int trailing = 0;
  if (lead < 0x80) {
    character = lead;
  } else if (lead >= 0xC0 && lead <= 0xDF) {
    character = lead & 0x1F;
    trailing = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    character = lead & 0x0F;
    trailing = 2;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    character = lead & 0x07;
    trailing = 3;
  } else if (lead >= 0xF8 && lead <= 0xFB) {
    character = lead & 0x03;
    trailing = 4;
  } else if (lead == 0xFC || lead == 0xFD) {
    character = lead & 0x01;
    trailing = 5;
  } else {
    // A stray continuation byte, 0xFE or 0xFF becomes '?' and uses up just that one byte.
    character = '?';
  }
  ++at;
  for (int i = 0; i < trailing; ++i, ++at) {
    // The terminator is tested before each byte is used, so a cut-off sequence is never read past
    // the end. Other bytes give their low six bits without a check of the high two: C3 A9 becomes
    // (3 << 6) | 0x29 = 0xE9.
    if (*at == '\0') return false;
    character = (character << 6) | (*at & 0x3F);
  }
  return true;
}

// Writes the shortest form for the value, so an over-long input is not carried over: C0 AF decodes
// to 0x2F and leaves as a single byte. The decoder yields at most 31 bits, which the 6-byte form
// can hold.
void EncodeUtf8(unsigned long character, std::string& out) {
  if (character < 0x80) {
    out += static_cast<char>(character);
    return;
  }
  int trailing;
  unsigned char lead;
  if (character < 0x800) {
    trailing = 1, lead = 0xC0;
  } else if (character <= 0xFFFF) {
    trailing = 2, lead = 0xE0;
  } else if (character <= 0x1FFFFF) {
    trailing = 3, lead = 0xF0;
  } else if (character <= 0x3FFFFFF) {
    trailing = 4, lead = 0xF8;
  } else {
    trailing = 5, lead = 0xFC;
  }
  // The lead byte takes the topmost bits and the loop the rest, six at a time: 0xE9 has one
  // trailing byte, so C3 is followed by A9.
  out += static_cast<char>(lead | (character >> (6 * trailing)));
  for (int shift = 6 * (trailing - 1); shift >= 0; shift -= 6)
    out += static_cast<char>(0x80 | ((character >> shift) & 0x3F));
}

}  // namespace

bool UnixPathSeparators(const mscabd_file* files) {
  bool slash = false;
  bool backslash = false;
  for (const mscabd_file* file = files; file != nullptr; file = file->next) {
    for (const char* at = file->filename; at != nullptr && *at != '\0'; ++at) {
      if (*at == '/') slash = true;
      if (*at == '\\') backslash = true;
    }
    if (slash && backslash) break;
  }
  // A null or empty list ends here as well, so `files` is known to be non-null below.
  if (!slash) return false;
  if (!backslash) return true;
  // "Only one file" is the length of the whole list, not of the part looked at before the
  // early stop above.
  if (files->next == nullptr) {
    const char* name = files->filename;
    // With both slashes in the only name, the first one wins: "a/b\\c" answers true.
    return name[std::strcspn(name, "/\\")] == '/';
  }
  // Both kinds: a first folder that two neighbouring members share names the separator.
  size_t previous_length = 0;
  const char* previous = nullptr;
  for (const mscabd_file* file = files; file != nullptr; file = file->next) {
    const char* name = file->filename != nullptr ? file->filename : "";
    const size_t length = FirstElementLength(name);
    // The compared length includes the separator, so "dir/" and "dir\\" do not match. "dir/x"
    // followed by "dir/y\\z" does match on "dir/" and answers true. A non-zero equal length also
    // means that `previous` is set.
    if (length != 0 && length == previous_length && std::strncmp(previous, name, length) == 0)
      return name[length - 1] != '\\';
    previous_length = length;
    previous = name;
  }
  return false;
}

std::optional<std::string> CreateOutputName(const char* name, const char* dir, bool lower,
                                            bool unix_separators, bool utf8) {
  if (name == nullptr) return std::nullopt;
  const char separator = unix_separators ? '/' : '\\';
  const char other_slash = unix_separators ? '\\' : '/';
  try {
    std::string out;
    // Six bytes per input byte is an upper bound for re-encoded UTF-8; this only avoids regrowth.
    out.reserve(std::strlen(name) * (utf8 ? 6 : 1) + (dir != nullptr ? std::strlen(dir) : 0) + 2);
    if (dir != nullptr) out.append(dir).append("/");
    const size_t member_start = out.size();

    const auto* at = reinterpret_cast<const unsigned char*>(name);
    while (*at == static_cast<unsigned char>(separator)) ++at;
    while (*at != '\0') {
      unsigned long character = *at;
      if (utf8) {
        if (!DecodeUtf8(at, character)) return std::nullopt;
        // An over-long zero ends the name, as the terminator does.
        if (character == 0) break;
      } else {
        ++at;
      }
      // The two slashes trade places: with '\\' as separator, "a\\b/c" becomes "a/b\\c", so the
      // other slash stays an ordinary character of the file name.
      if (character == static_cast<unsigned char>(separator)) {
        character = '/';
      } else if (character == static_cast<unsigned char>(other_slash)) {
        character = '\\';
      } else if (lower && character < 0x80) {
        character = std::tolower(static_cast<int>(character));
      }
      if (utf8) {
        EncodeUtf8(character, out);
      } else {
        out += static_cast<char>(character);
      }
    }

    // Starting at member_start leaves any "../" in `dir` itself alone. "a/../b" becomes "a/xx/b";
    // the dots need not form a whole element, so "foo../x" becomes "fooxx/x".
    for (size_t i = member_start; i + 2 < out.size(); ++i) {
      if (out[i] == '.' && out[i + 1] == '.' && out[i + 2] == '/') {
        out[i] = out[i + 1] = 'x';
        i += 2;
      }
    }
    return out;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}
