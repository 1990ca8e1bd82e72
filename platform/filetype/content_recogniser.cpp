/*
 * Names a content's type from bytes at known places. The executable check runs first and follows
 * an offset stored in the content; then the signature table is tried in order and the first match
 * wins. Plain text comes last, since a format with a printable beginning, such as PDF, could
 * otherwise pass for text.
 */
#include "content_recogniser.h"

#include <cstring>

namespace standin {
namespace {

// Bytes that identify a type where they stand.
struct Signature {
  FileTypeId type;
  uint64_t offset;
  const char* bytes;
  uint32_t length;
};

// Contains zero bytes, so its length is passed as 4; strlen would give 2.
constexpr char kPeSignature[] = "PE\0\0";
constexpr uint64_t kPeOffsetField = 0x3C;
constexpr uint32_t kTextSample = 4096;

// clang-format off
constexpr Signature kSignatures[] = {
    {kTypeElf, 0, "\177ELF", 4},
    {kTypeZip, 0, "PK\x03\x04", 4},
    {kTypeZip, 0, "PK\x05\x06", 4},
    {kTypeCab, 0, "MSCF", 4},
    {kTypeRar, 0, "Rar!\x1a\x07", 6},
    {kType7z, 0, "7z\xbc\xaf\x27\x1c", 6},
    {kTypeGzip, 0, "\x1f\x8b\x08", 3},
    {kTypePdf, 0, "%PDF-", 5},
    {kTypeOle2, 0, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8},
    {kTypeTar, 257, "ustar", 5},
};
// clang-format on

// True when all `length` bytes at `offset` are there and equal `bytes`.
bool HasBytesAt(ContentReader& content, uint64_t offset, const char* bytes, uint32_t length) {
  // Fits the longest table entry, 8 bytes; a longer one would never match.
  char found[8];
  return length <= sizeof(found) && content.ReadAt(offset, found, length) == length &&
         std::memcmp(found, bytes, length) == 0;
}

bool IsPe(ContentReader& content) {
  unsigned char field[4];
  if (!HasBytesAt(content, 0, "MZ", 2) ||
      content.ReadAt(kPeOffsetField, field, sizeof(field)) != sizeof(field))
    return false;
  // Little-endian: 80 00 00 00 gives 128. The last byte is widened first, since shifting it as an
  // int could reach the sign bit.
  const uint64_t header = field[0] | field[1] << 8 | field[2] << 16 | uint64_t{field[3]} << 24;
  return HasBytesAt(content, header, kPeSignature, 4);
}

bool IsTextByte(unsigned char byte) {
  if (byte == 0x7F) return false;
  // Bytes from 0x80 up pass, so UTF-8 text does; a zero byte does not.
  return byte >= 0x20 || (byte >= '\t' && byte <= '\r');  // tab, LF, VT, FF, CR
}

bool IsPlainText(ContentReader& content) {
  unsigned char sample[kTextSample];
  const uint32_t length = content.ReadAt(0, sample, sizeof(sample));
  // Empty content therefore ends as kTypeUnknown, not as text.
  if (length == 0) return false;
  for (uint32_t i = 0; i < length; ++i)
    if (!IsTextByte(sample[i])) return false;
  return true;
}

}  // namespace

FileTypeId RecogniseContent(ContentReader& content) {
  if (IsPe(content)) return kTypePe;
  for (const Signature& signature : kSignatures)
    if (HasBytesAt(content, signature.offset, signature.bytes, signature.length))
      return signature.type;
  return IsPlainText(content) ? kTypePlainText : kTypeUnknown;
}

}  // namespace standin
