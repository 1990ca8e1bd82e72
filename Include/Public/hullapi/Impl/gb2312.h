// Conversions between UTF-8 and GB2312 through iconv, with their buffer and string forms.
// Each call opens and closes its own iconv descriptor, so any thread may convert at any time.
#ifndef HULLAPI_IMPL_GB2312_H_
#define HULLAPI_IMPL_GB2312_H_

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "unicode.h"

// Converts inputLength bytes from the code set named source to the one named target in a
// single iconv call and writes a NUL after the converted bytes. Answers the number of bytes
// written (without the NUL), or -1 when an argument is null or 0, a code name is unknown,
// the input is invalid or incomplete, or the output is too small.
// REQUIRES: output has room for outputCapacity + 1 bytes.
inline int IconvConvert(const char* source, const char* target, const char* input,
                        size_t inputLength, char* output, size_t outputCapacity) {
  if (source == nullptr || target == nullptr || input == nullptr || inputLength == 0 ||
      output == nullptr || outputCapacity == 0) {
    return -1;
  }
  const iconv_t descriptor = iconv_open(target, source);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return -1;
  char* in = const_cast<char*>(input);  // iconv takes a non-const pointer but only reads
  size_t inLeft = inputLength;
  char* out = output;
  size_t outLeft = outputCapacity;
  const size_t converted = iconv(descriptor, &in, &inLeft, &out, &outLeft);
  iconv_close(descriptor);
  if (converted == static_cast<size_t>(-1)) return -1;
  const size_t written = outputCapacity - outLeft;
  output[written] = '\0';
  return static_cast<int>(written);
}

// IconvConvert from "UTF-8" to "GB2312" and back; same arguments, results and requirements.
inline int Utf8ToGb2312(const char* input, size_t inputLength, char* output,
                        size_t outputCapacity) {
  return IconvConvert("UTF-8", "GB2312", input, inputLength, output, outputCapacity);
}
inline int Gb2312ToUtf8(const char* input, size_t inputLength, char* output,
                        size_t outputCapacity) {
  return IconvConvert("GB2312", "UTF-8", input, inputLength, output, outputCapacity);
}

namespace hullapi_detail {

// A zeroed block for a conversion's output, or null when it cannot be allocated.
inline std::unique_ptr<char[]> NewClearedBlock(size_t size) {
  return std::unique_ptr<char[]>(new (std::nothrow) char[size]());
}

// Fills result with the GB2312 form of length UTF-8 bytes, or with the input text itself
// (up to its first NUL within length; empty for null) when it cannot be converted.
inline void Utf8ToGb2312Into(std::string& result, const char* utf8, size_t length) {
  // GB2312 never takes more bytes than UTF-8 for the same character.
  const std::unique_ptr<char[]> block = NewClearedBlock(length + 1);
  if (block != nullptr && Utf8ToGb2312(utf8, length, block.get(), length) != -1) {
    result.assign(block.get());
  } else if (utf8 == nullptr) {
    result.clear();
  } else {
    result.assign(utf8, strnlen(utf8, length));
  }
}

}  // namespace hullapi_detail

// Fills result with the GB2312 form of length UTF-8 bytes. Text that GB2312 cannot hold,
// invalid input and a failed allocation give the input text itself, which the caller cannot
// tell from a converted text; a null input or a length of 0 or less gives the empty string.
inline void Utf8ToGb2312String(std::string& result, const char* utf8, int32_t length) {
  hullapi_detail::Utf8ToGb2312Into(result, utf8, length > 0 ? size_t(length) : 0);
}

// Fills result with the GB2312 form of count wide elements (UTF-32 values or UTF-16 units),
// or with their UTF-8 form when GB2312 cannot hold them.
inline void WideToGb2312String(const wchar_t* elements, int32_t count, std::string& result) {
  std::string utf8;
  Utf32ToUtf8String(elements, count, utf8);
  hullapi_detail::Utf8ToGb2312Into(result, utf8.c_str(), utf8.size());
}

// Fills result with the UTF-8 form of length GB2312 bytes; bytes that are not GB2312, a null
// or empty input (length 0 or less) and a failed allocation give the empty string.
inline void Gb2312ToUtf8String(const char* gb2312, int32_t length, std::string& result) {
  const size_t inputLength = length > 0 ? size_t(length) : 0;
  // A GB2312 character of two bytes takes three in UTF-8; six per byte leaves ample room.
  const size_t capacity = 6 * inputLength;
  const std::unique_ptr<char[]> block = hullapi_detail::NewClearedBlock(capacity + 1);
  if (block != nullptr && Gb2312ToUtf8(gb2312, inputLength, block.get(), capacity) != -1) {
    result.assign(block.get());
  } else {
    result.clear();
  }
}

#endif  // HULLAPI_IMPL_GB2312_H_
