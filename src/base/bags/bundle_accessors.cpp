#include "base/bags/bundle_accessors.h"

namespace {

bool UsableKey(IASBundle* bag, const char* key) {
  return bag != nullptr && key != nullptr && key[0] != '\0';
}

}  // namespace

int GetBundleInt(IASBundle* bag, const char* key, int fallback) {
  return GetBundleInt32(bag, key, fallback);
}

int GetBundleInt32(IASBundle* bag, const char* key, int fallback) {
  int32_t value = fallback;
  if (!UsableKey(bag, key) || bag->GetInt32(key, &value) != NRX_S_OK) return fallback;
  return value;
}

int64_t GetBundleInt64(IASBundle* bag, const char* key, int fallback) {
  int64_t value = fallback;
  if (!UsableKey(bag, key) || bag->GetInt64(key, &value) != NRX_S_OK) return fallback;
  return value;
}

std::wstring GetBundleWString(IASBundle* bag, const char* key, const wchar_t* fallback) {
  std::wstring value;
  if (ReadBundleWString(bag, key, value)) return value;
  return fallback != nullptr ? fallback : L"";
}

bool ReadBundleWString(IASBundle* bag, const char* key, std::wstring& out) {
  if (!UsableKey(bag, key)) return false;
  uint32_t length = 0;
  if (bag->GetWString(key, nullptr, &length) != NRX_S_BUFFER_TOO_SMALL || length == 0) return false;
  try {
    // A heap buffer, not a pooled block: reading a value must not fail where the pool is
    // short, or a text that is there would read as absent.
    std::wstring text(length / sizeof(wchar_t) + 1, L'\0');
    if (bag->GetWString(key, &text[0], &length) != NRX_S_OK || length < sizeof(wchar_t) ||
        text[length / sizeof(wchar_t) - 1] != L'\0') {
      return false;
    }
    text.resize(length / sizeof(wchar_t) - 1);
    out.swap(text);
    return true;
  } catch (...) {
    return false;  // out keeps its old text
  }
}
