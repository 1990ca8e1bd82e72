// Recognising UTF-8 in the texts jzscan prints, which come from the file system and the
// library and need not be UTF-8.
#ifndef EXAMPLES_JZSCAN_UTF8_SEQUENCE_H_
#define EXAMPLES_JZSCAN_UTF8_SEQUENCE_H_

#include <cstddef>

namespace jzscan {

// The length of the valid UTF-8 sequence of a character 0x80 or above at `text`, or 0.
// Overlong forms, surrogates and values above U+10FFFF are invalid, and so is a sequence
// cut short by the terminating NUL. REQUIRES: text NUL-terminated.
size_t ValidUtf8SequenceLength(const unsigned char* text);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_UTF8_SEQUENCE_H_
