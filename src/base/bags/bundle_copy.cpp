#include "base/bags/bundle_copy.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Type tags answered by GetValuePtr.
enum EntryType : uintptr_t { kInt32 = 0, kInt64 = 1, kString = 2, kBinary = 3, kWideString = 4 };

// Every key of `bag`, each NUL-terminated, then one more NUL. The key list can grow between
// the size query and the read, so the read is repeated while it answers "too small".
bool ReadKeys(IASBundle* bag, std::vector<char>& keys) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    int32_t length = 0;
    if (bag->GetKeys(nullptr, &length) != NRX_S_BUFFER_TOO_SMALL || length <= 0) return false;
    keys.assign(static_cast<size_t>(length), '\0');
    const HRESULT read = bag->GetKeys(keys.data(), &length);
    if (read == NRX_S_OK) return true;
    if (read != NRX_S_BUFFER_TOO_SMALL) return false;
  }
  return false;
}

// Copies the sized value of `key` (string, wide string or binary): `get` reads it as the
// bag's sized getters do, `set` stores its elements and stored size in bytes.
template <class Element, class Get, class Set>
bool CopySized(const char* key, Get get, Set set) {
  uint32_t bytes = 0;
  if (get(key, nullptr, &bytes) != NRX_S_BUFFER_TOO_SMALL) return false;
  // One element more than the stored size: a text is terminated even if the bag changed.
  std::vector<Element> value(bytes / sizeof(Element) + 1, Element());
  return get(key, value.data(), &bytes) == NRX_S_OK && set(key, value.data(), bytes) == NRX_S_OK;
}

// Copies one entry; a key that went away meanwhile counts as copied.
bool CopyEntry(IASBundle* source, const char* key, IASBundleBase* destination) {
  void* tag = nullptr;
  if (source->GetValuePtr(key, &tag) != NRX_S_OK) return true;
  switch (reinterpret_cast<uintptr_t>(tag)) {
    case kInt32: {
      int32_t value = 0;
      return source->GetInt32(key, &value) == NRX_S_OK &&
             destination->SetInt32(key, value) == NRX_S_OK;
    }
    case kInt64: {
      int64_t value = 0;
      return source->GetInt64(key, &value) == NRX_S_OK &&
             destination->SetInt64(key, value) == NRX_S_OK;
    }
    case kString:
      return CopySized<char>(
          key, [source](const char* k, char* v, uint32_t* l) { return source->GetString(k, v, l); },
          [destination](const char* k, const char* v, uint32_t) {
            return destination->SetString(k, v);
          });
    case kWideString:
      return CopySized<wchar_t>(
          key,
          [source](const char* k, wchar_t* v, uint32_t* l) { return source->GetWString(k, v, l); },
          [destination](const char* k, const wchar_t* v, uint32_t) {
            return destination->SetWString(k, v);
          });
    case kBinary:
      return CopySized<uint8_t>(
          key,
          [source](const char* k, uint8_t* v, uint32_t* l) { return source->GetBinary(k, v, l); },
          [destination](const char* k, const uint8_t* v, uint32_t bytes) {
            return destination->SetBinary(k, v, static_cast<int32_t>(bytes));
          });
    default:
      return false;
  }
}

}  // namespace

bool CopyBundleEntries(IASBundle* source, IASBundleBase* destination) noexcept {
  if (source == nullptr || destination == nullptr) return false;
  if (static_cast<IASBundleBase*>(source) == destination) return true;
  try {
    std::vector<char> keys;
    if (!ReadKeys(source, keys)) return false;
    for (const char* key = keys.data(); *key != '\0'; key += std::strlen(key) + 1) {
      if (!CopyEntry(source, key, destination)) return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
