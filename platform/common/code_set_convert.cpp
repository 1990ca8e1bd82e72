#include "code_set_convert.h"

#include <iconv.h>

namespace standin {

long ConvertCodeSet(const char* from, const char* to, const void* in, size_t in_bytes, void* out,
                    size_t out_bytes) {
  iconv_t descriptor = iconv_open(to, from);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    return -1;
  }
  // iconv's interface takes a non-const input pointer but does not write through it.
  char* in_next = const_cast<char*>(static_cast<const char*>(in));
  char* out_next = static_cast<char*>(out);
  size_t out_left = out_bytes;
  bool converted = iconv(descriptor, &in_next, &in_bytes, &out_next, &out_left) != size_t(-1);
  // Emits the closing shift sequence of a stateful code set; none of ours has one.
  converted = converted && iconv(descriptor, nullptr, nullptr, &out_next, &out_left) != size_t(-1);
  iconv_close(descriptor);
  return converted ? static_cast<long>(out_bytes - out_left) : -1;
}

bool Utf8ToWide(const std::string& text, std::wstring* wide) {
  // Every UTF-8 byte yields at most one character.
  wide->assign(text.size(), L'\0');
  const long written = ConvertCodeSet("UTF-8", kWideCodeSet, text.data(), text.size(), &(*wide)[0],
                                      text.size() * sizeof(wchar_t));
  if (written < 0) {
    return false;
  }
  wide->resize(static_cast<size_t>(written) / sizeof(wchar_t));
  return true;
}

bool WideToUtf8(const std::wstring& wide, std::string* utf8) {
  // Every character yields at most four UTF-8 bytes.
  constexpr size_t kMaxUtf8Bytes = 4;
  utf8->assign(wide.size() * kMaxUtf8Bytes, '\0');
  const long written = ConvertCodeSet(kWideCodeSet, "UTF-8", wide.data(),
                                      wide.size() * sizeof(wchar_t), &(*utf8)[0], utf8->size());
  if (written < 0) {
    return false;
  }
  utf8->resize(static_cast<size_t>(written));
  return true;
}

}  // namespace standin
