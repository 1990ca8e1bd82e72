// The file-type ids that the stand-in "module.filetype" answers, and the content each id
// stands for. Offsets are from the start of the content; a signature counts only when all of
// its bytes are there (a truncated header is not recognised). Tried in this order:
//
//   id  type        recognised by
//    2  PE          "MZ" at 0, and "PE\0\0" at the 32-bit little-endian offset stored at 0x3C
//    1  ELF         7F 45 4C 46 ("\x7fELF") at 0
//    3  ZIP         "PK\3\4" (a member) or "PK\5\6" (an empty archive) at 0
//    4  CAB         "MSCF" at 0
//    5  RAR         "Rar!\x1a\x07" at 0 (RAR 4 and 5)
//    6  7z          37 7A BC AF 27 1C at 0
//    7  GZIP        1F 8B 08 (deflate) at 0
//    9  PDF         "%PDF-" at 0
//   10  OLE2        D0 CF 11 E0 A1 B1 1A E1 at 0
//    8  TAR         "ustar" at 257
//   11  plain text  the first 4096 bytes (all of a shorter content, which must not be empty)
//                   hold no byte below 0x20 other than tab, line feed, vertical tab, form
//                   feed and carriage return, and no 0x7F
//   -1  unknown     anything else, empty content included
#ifndef PLATFORM_FILETYPE_FILE_TYPE_IDS_H_
#define PLATFORM_FILETYPE_FILE_TYPE_IDS_H_

namespace standin {

enum FileTypeId : int {
  kTypeUnknown = -1,
  kTypeElf = 1,
  kTypePe = 2,
  kTypeZip = 3,
  kTypeCab = 4,
  kTypeRar = 5,
  kType7z = 6,
  kTypeGzip = 7,
  kTypeTar = 8,
  kTypePdf = 9,
  kTypeOle2 = 10,
  kTypePlainText = 11,
};

}  // namespace standin

#endif  // PLATFORM_FILETYPE_FILE_TYPE_IDS_H_
