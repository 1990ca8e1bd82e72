/*
 * Keeps typed key-value entries in one vector and reads them back by key and kind. The setters
 * check their arguments and go through one routine that replaces or appends; the getters search
 * the vector from the front and copy the value out. Integers share one 64-bit field, strings and
 * binary values share a byte string, and the kind tells which applies. One mutex is held for the
 * whole of each search or change.
 */
#include "service_options.h"

#include <cstring>

namespace cloudservice {

std::string HexText(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // The unsigned type keeps the shift from extending a sign: 0xAF gives 10 and 15, hence "af".
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

void ServiceOptions::Clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  entries_.clear();
}

HRESULT ServiceOptions::Set(const char* key, Kind kind, int64_t number, std::string bytes) {
  if (key == nullptr) return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> guard(mutex_);
  for (Entry& entry : entries_) {
    if (entry.key == key) {
      // Replacing in place keeps the entry's position, though its kind may change, and leaves each
      // key in the vector at most once.
      entry = Entry{key, kind, number, std::move(bytes)};
      return NRX_S_OK;
    }
  }
  entries_.push_back(Entry{key, kind, number, std::move(bytes)});
  return NRX_S_OK;
}

HRESULT ServiceOptions::SetInt32(const char* key, int32_t value) {
  return Set(key, Kind::kInt32, value, std::string());
}
HRESULT ServiceOptions::SetInt64(const char* key, int64_t value) {
  return Set(key, Kind::kInt64, value, std::string());
}
HRESULT ServiceOptions::SetString(const char* key, const char* value) {
  // Building a std::string from a null pointer is undefined, so null is turned away first.
  if (value == nullptr) return NRX_E_INVALIDARG;
  return Set(key, Kind::kString, 0, value);
}
HRESULT ServiceOptions::SetBinary(const char* key, const uint8_t* data, int32_t length) {
  if (data == nullptr || length <= 0) return NRX_E_INVALIDARG;
  return Set(key, Kind::kBinary, 0, std::string(reinterpret_cast<const char*>(data), length));
}

// The caller must hold mutex_ for as long as it uses the pointer, since a Set or Clear may
// invalidate it. A key stored under another kind counts as absent: GetInt64 does not read an entry
// made by SetInt32.
const ServiceOptions::Entry* ServiceOptions::Find(const char* key, Kind kind) const {
  if (key == nullptr) return nullptr;
  for (const Entry& entry : entries_) {
    if (entry.key == key) return entry.kind == kind ? &entry : nullptr;
  }
  return nullptr;
}

HRESULT ServiceOptions::GetInt32(const char* key, int32_t* out) {
  std::lock_guard<std::mutex> guard(mutex_);
  const Entry* entry = Find(key, Kind::kInt32);
  if (entry == nullptr || out == nullptr) return NRX_E_KEY_ABSENT;
  *out = static_cast<int32_t>(entry->number);
  return NRX_S_OK;
}

HRESULT ServiceOptions::GetInt64(const char* key, int64_t* out) {
  std::lock_guard<std::mutex> guard(mutex_);
  const Entry* entry = Find(key, Kind::kInt64);
  if (entry == nullptr || out == nullptr) return NRX_E_KEY_ABSENT;
  *out = entry->number;
  return NRX_S_OK;
}

namespace {

// The sized-getter protocol over `value` (`extra` terminator bytes included in its size).
HRESULT CopySized(const std::string& value, size_t extra, void* buffer, uint32_t* length) {
  if (length == nullptr) return NRX_E_INVALIDARG;
  // For "abc" with one terminator byte the size is 4. A caller passing 3 gets 4 back and no bytes;
  // one passing 10 gets 4 bytes and a length of 4.
  const uint32_t size = static_cast<uint32_t>(value.size() + extra);
  if (*length < size) {
    *length = size;
    return NRX_S_BUFFER_TOO_SMALL;
  }
  // Checked after the size, so a null buffer with a length of 0 can ask how much room is needed.
  if (buffer == nullptr) return NRX_E_INVALIDARG;
  // c_str() ends in a null byte, which is the extra one copied for strings.
  memcpy(buffer, value.c_str(), size);
  *length = size;
  return NRX_S_OK;
}

}  // namespace

HRESULT ServiceOptions::GetBinary(const char* key, void* buffer, uint32_t* length) {
  std::lock_guard<std::mutex> guard(mutex_);
  const Entry* entry = Find(key, Kind::kBinary);
  return entry == nullptr ? NRX_E_KEY_ABSENT : CopySized(entry->bytes, 0, buffer, length);
}

HRESULT ServiceOptions::GetString(const char* key, char* buffer, uint32_t* length) {
  std::lock_guard<std::mutex> guard(mutex_);
  const Entry* entry = Find(key, Kind::kString);
  return entry == nullptr ? NRX_E_KEY_ABSENT : CopySized(entry->bytes, 1, buffer, length);
}

HRESULT ServiceOptions::GetCount(int32_t* count) {
  if (count == nullptr) return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> guard(mutex_);
  *count = static_cast<int32_t>(entries_.size());
  return NRX_S_OK;
}

std::string ServiceOptions::JournalText() {
  std::lock_guard<std::mutex> guard(mutex_);
  std::string text;
  for (const Entry& entry : entries_) {
    // The first entry leaves at least its '=' in the text, so even an empty key and value are
    // followed by a separator.
    if (!text.empty()) text += ';';
    text += entry.key + '=';
    switch (entry.kind) {
      case Kind::kInt32:
      case Kind::kInt64:
        text += std::to_string(entry.number);
        break;
      case Kind::kString:
        text += entry.bytes;
        break;
      case Kind::kBinary:
        text += HexText(entry.bytes);
        break;
    }
  }
  return text;
}

}  // namespace cloudservice
