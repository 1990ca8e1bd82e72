// Crafted contents of every type that the stand-in "module.filetype" recognises, with the
// id it answers for each.
#ifndef TESTS_PLATFORM_FILETYPE_SAMPLES_H_
#define TESTS_PLATFORM_FILETYPE_SAMPLES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "../../platform/filetype/file_type_ids.h"

namespace filetype_samples {

// `prefix` followed by NUL bytes up to `size` bytes.
inline std::string Padded(std::string prefix, size_t size) {
  prefix.resize(size, '\0');
  return prefix;
}

// A DOS stub whose header offset at 0x3C names `header_offset`, with "PE\0\0" written there
// when `with_header` (the content then ends right behind it). The stub always holds the
// offset field itself, so an offset inside the stub gives a stub of 0x40 bytes.
inline std::string PeImage(uint32_t header_offset, bool with_header = true) {
  constexpr uint32_t kStubBytes = 0x40;
  std::string image = Padded("MZ", header_offset < kStubBytes ? kStubBytes : header_offset);
  char offset_field[4];
  for (int i = 0; i < 4; ++i) offset_field[i] = static_cast<char>(header_offset >> (8 * i));
  image.replace(0x3C, sizeof offset_field, offset_field, sizeof offset_field);
  if (with_header) image += std::string("PE\0\0", 4);
  return image;
}

// One 512-byte tar header block with the "ustar" magic at 257.
inline std::string TarBlock() {
  std::string block = Padded("member.txt", 512);
  block.replace(257, 6, std::string("ustar\0", 6));
  return block;
}

struct Sample {
  const char* name;
  std::string content;
  int type;
};

// One sample of each type and of an unknown content.
inline std::vector<Sample> OneOfEachType() {
  return {
      {"elf", Padded("\177ELF\x02\x01\x01", 64), standin::kTypeElf},
      {"pe", PeImage(0x80), standin::kTypePe},
      {"zip", Padded("PK\x03\x04\x14", 30), standin::kTypeZip},
      {"cab", Padded("MSCF", 36), standin::kTypeCab},
      {"rar", Padded("Rar!\x1a\x07", 20), standin::kTypeRar},
      {"7z", Padded("7z\xbc\xaf\x27\x1c", 32), standin::kType7z},
      {"gzip", Padded("\x1f\x8b\x08", 20), standin::kTypeGzip},
      {"tar", TarBlock(), standin::kTypeTar},
      {"pdf", "%PDF-1.7\n%%EOF\n", standin::kTypePdf},
      {"ole2", Padded("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 512), standin::kTypeOle2},
      {"text", "plain words\r\n\tand a second line\n", standin::kTypePlainText},
      {"binary", std::string("\x00\x01\x02\x03", 4), standin::kTypeUnknown},
  };
}

}  // namespace filetype_samples

#endif  // TESTS_PLATFORM_FILETYPE_SAMPLES_H_
