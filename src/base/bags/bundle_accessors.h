// Reading property-bag values with defaults.
#ifndef BASE_BAGS_BUNDLE_ACCESSORS_H_
#define BASE_BAGS_BUNDLE_ACCESSORS_H_

#include <cstdint>
#include <string>

#include "jz_bundle.h"

// The key's int32 value; `fallback` for a null bag, a null or empty key, or a value that
// is absent or of another type.
int GetBundleInt(IASBundle* bag, const char* key, int fallback);
int GetBundleInt32(IASBundle* bag, const char* key, int fallback);
// The key's int64 value, or `fallback` widened with its sign, as GetBundleInt.
int64_t GetBundleInt64(IASBundle* bag, const char* key, int fallback);
// The key's wide text, or `fallback` (empty for null) as GetBundleInt. A stored empty text
// is answered as empty, not as the fallback.
std::wstring GetBundleWString(IASBundle* bag, const char* key, const wchar_t* fallback);
// The key's wide text into `out`: false, with `out` untouched, for a null bag or key, an
// absent key or one of another type, or when no heap memory can be had.
bool ReadBundleWString(IASBundle* bag, const char* key, std::wstring& out);

#endif  // BASE_BAGS_BUNDLE_ACCESSORS_H_
