/*
 * Reads the SDK root from the environment anew on each call and turns an unusable value into empty
 * text.
 */
#include "sdk_root.h"

#include <cstdlib>

#include "code_set_convert.h"

namespace standin {

std::string SdkRoot() {
  const char* value = std::getenv("NRX_SDKROOTPATH");
  if (value == nullptr || value[0] != '/') {
    return std::string();
  }
  return value;
}

std::wstring WideSdkRoot() {
  std::wstring root;
  if (!Utf8ToWide(SdkRoot(), &root)) {
    root.clear();
  }
  return root;
}

}  // namespace standin
