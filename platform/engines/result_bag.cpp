/*
 * Keeps typed values under string keys in one mutex-guarded map. The typed setters funnel into
 * Set, which stores a tag and a private copy of the bytes, and the typed getters funnel into
 * GetSized, which hands out a copy only when the tag matches. Texts are stored with their
 * terminator, so sizes count it and CopyTo can pass the stored bytes on as C strings. Sizes are in
 * bytes, for wide text too.
 */
#include "result_bag.h"

#include <cstring>
#include <cwchar>
#include <limits>
#include <new>
#include <utility>

namespace engines {

ResultBag* ResultBag::Create() { return new (std::nothrow) ResultBag; }

void ResultBag::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.clear();
}

void ResultBag::CopyTo(IASBundleBase* destination) {
  if (destination == nullptr || destination == static_cast<IASBundleBase*>(this)) return;
  // The destination's setters run outside this bag's lock, on a snapshot.
  std::map<std::string, Value> snapshot;
  // Holding the lock during the setters could deadlock two threads that copy two bags into each
  // other. If the snapshot cannot be allocated, the destination is left untouched.
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot = values_;
  } catch (const std::bad_alloc&) {
    return;
  }
  for (const auto& [key, value] : snapshot) {
    const uint8_t* data = value.bytes.data();
    switch (value.tag) {
      case kInt32: {
        int32_t number;
        std::memcpy(&number, data, sizeof(number));
        destination->SetInt32(key.c_str(), number);
        break;
      }
      case kInt64: {
        int64_t number;
        std::memcpy(&number, data, sizeof(number));
        destination->SetInt64(key.c_str(), number);
        break;
      }
      case kString:
        destination->SetString(key.c_str(), reinterpret_cast<const char*>(data));
        break;
      case kBinary:
        destination->SetBinary(key.c_str(), data, static_cast<int32_t>(value.bytes.size()));
        break;
      case kWString:
        destination->SetWString(key.c_str(), reinterpret_cast<const wchar_t*>(data));
        break;
    }
  }
}

// Replaces whatever the key held, even a value of another type. Sizes above the uint32_t range are
// refused because GetSized reports them in that type.
HRESULT ResultBag::Set(const char* key, Tag tag, const void* data, size_t size) {
  if (key == nullptr || data == nullptr || size == 0 ||
      size > std::numeric_limits<uint32_t>::max()) {
    return NRX_E_INVALIDARG;
  }
  try {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Copied before the lock is taken, so a large value does not hold up other callers.
    Value value{tag, std::vector<uint8_t>(bytes, bytes + size)};
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = std::move(value);
  } catch (const std::bad_alloc&) {
    return NRX_E_KEY_ABSENT;  // the key keeps its previous value
  }
  return NRX_S_OK;
}

HRESULT ResultBag::SetInt32(const char* key, int32_t value) {
  return Set(key, kInt32, &value, sizeof(value));
}

HRESULT ResultBag::SetInt64(const char* key, int64_t value) {
  return Set(key, kInt64, &value, sizeof(value));
}

HRESULT ResultBag::SetString(const char* key, const char* value) {
  return Set(key, kString, value, value == nullptr ? 0 : std::strlen(value) + 1);
}

HRESULT ResultBag::SetWString(const char* key, const wchar_t* value) {
  // Null becomes size 0, which Set refuses, while empty text still stores its terminator. With a
  // four-byte wchar_t, "ab" takes (2 + 1) * 4 = 12 bytes.
  return Set(key, kWString, value,
             value == nullptr ? 0 : (std::wcslen(value) + 1) * sizeof(wchar_t));
}

HRESULT ResultBag::SetBinary(const char* key, const uint8_t* data, int32_t length) {
  // A negative length would turn into a huge size_t, so it is mapped to 0 and refused by Set.
  return Set(key, kBinary, data, length <= 0 ? 0 : static_cast<size_t>(length));
}

// `length` is the capacity on entry and the stored size on return. A caller can ask with 0, learn
// that 12 bytes are needed and call again with 12. Another thread may store a longer value in
// between, so the second call can also answer NRX_S_BUFFER_TOO_SMALL.
HRESULT ResultBag::GetSized(const char* key, Tag tag, void* buffer, uint32_t* length) {
  if (key == nullptr || *key == '\0' || length == nullptr) return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = values_.find(key);
  // A value of another type is answered like a missing key; nothing is converted.
  if (found == values_.end() || found->second.tag != tag) return NRX_E_KEY_ABSENT;
  const std::vector<uint8_t>& bytes = found->second.bytes;
  const auto size = static_cast<uint32_t>(bytes.size());
  // Has to be worked out before the capacity is overwritten with the size.
  const bool fits = size <= *length;
  *length = size;
  if (!fits) return NRX_S_BUFFER_TOO_SMALL;
  if (buffer == nullptr) return NRX_E_INVALIDARG;
  std::memcpy(buffer, bytes.data(), size);
  return NRX_S_OK;
}

// The setters store exactly sizeof the number under these tags, so a matching tag means that the
// value fits.
HRESULT ResultBag::GetFixed(const char* key, Tag tag, void* out, size_t size) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  auto length = static_cast<uint32_t>(size);
  return GetSized(key, tag, out, &length);
}

HRESULT ResultBag::GetInt32(const char* key, int32_t* out) {
  return GetFixed(key, kInt32, out, sizeof(*out));
}

HRESULT ResultBag::GetInt64(const char* key, int64_t* out) {
  return GetFixed(key, kInt64, out, sizeof(*out));
}

HRESULT ResultBag::GetBinary(const char* key, void* buffer, uint32_t* length) {
  return GetSized(key, kBinary, buffer, length);
}

HRESULT ResultBag::GetString(const char* key, char* buffer, uint32_t* length) {
  return GetSized(key, kString, buffer, length);
}

HRESULT ResultBag::GetWString(const char* key, wchar_t* buffer, uint32_t* length) {
  return GetSized(key, kWString, buffer, length);
}

HRESULT ResultBag::GetCount(int32_t* count) {
  if (count == nullptr) return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  *count = static_cast<int32_t>(values_.size());
  return NRX_S_OK;
}

// Writes the keys in map order, each with its NUL, and one more NUL to close the list. Keys "a"
// and "bc" need 1 + 2 + 3 = 6 bytes; an empty bag needs 1.
HRESULT ResultBag::GetKeys(char* buffer, int32_t* length) {
  if (length == nullptr) return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  size_t needed = 1;  // the closing NUL
  for (const auto& entry : values_) needed += entry.first.size() + 1;
  if (needed > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return NRX_E_FAIL;
  // A null buffer is a size query here, whatever the capacity says.
  if (buffer == nullptr || *length < static_cast<int32_t>(needed)) {
    *length = static_cast<int32_t>(needed);
    return NRX_S_BUFFER_TOO_SMALL;
  }
  char* end = buffer;
  for (const auto& entry : values_) {
    std::memcpy(end, entry.first.c_str(), entry.first.size() + 1);
    end += entry.first.size() + 1;
  }
  *end = '\0';
  *length = static_cast<int32_t>(needed);
  return NRX_S_OK;
}

// The pointer handed out carries the number of the value's type tag, not an address, so it must
// not be dereferenced or freed.
HRESULT ResultBag::GetValuePtr(const char* key, void** out) {
  if (out == nullptr || key == nullptr || *key == '\0') return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return NRX_E_KEY_ABSENT;
  *out = reinterpret_cast<void*>(static_cast<intptr_t>(found->second.tag));
  return NRX_S_OK;
}

HRESULT ResultBag::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  if (iid == IID_IASBundle) {
    *out = static_cast<IASBundle*>(this);
  } else if (iid == IID_ISmartUnknown) {
    *out = static_cast<ISmartUnknown*>(this);
  } else {
    return NRX_E_NOINTERFACE;
  }
  // The caller receives its own reference and has to release it; an unknown interface leaves both
  // `out` and the count unchanged.
  AddRef();
  return NRX_S_OK;
}

}  // namespace engines
