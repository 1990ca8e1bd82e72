#include "base/bags/prop_variant_map.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool IsCopiedType(int32_t type) { return type == kPropTypeText || type == kPropTypeBlob; }

template <class T>
T* ValueAs(const tagST_PROPVARIANT& value) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(value.value));
}

uint64_t PointerValue(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// A malloc copy of `bytes` bytes at `source`; an empty block still gets a valid pointer.
void* CopyBytes(const void* source, size_t bytes) {
  void* copy = std::malloc(bytes == 0 ? 1 : bytes);
  if (copy != nullptr) std::memcpy(copy, source, bytes);
  return copy;
}

}  // namespace

void CPropVariantMap::FreeValue(tagST_PROPVARIANT& stored) {
  if (!IsCopiedType(stored.type)) return;
  std::free(ValueAs<void>(stored));
  stored.value = 0;
}

void CPropVariantMap::Dispose(tagE_PROPERTY id, tagST_PROPVARIANT& stored) {
  if (id != kPropertyOwnedObject || stored.value == 0) return;
  ValueAs<IStreamPropertyObject>(stored)->Dispose();
  stored.value = 0;
}

bool CPropVariantMap::CopyValue(const tagST_PROPVARIANT& value, tagST_PROPVARIANT* copy) {
  *copy = value;
  if (!IsCopiedType(value.type) || value.value == 0) return true;
  void* bytes = nullptr;
  if (value.type == kPropTypeText) {
    const char* text = ValueAs<const char>(value);
    bytes = CopyBytes(text, std::strlen(text) + 1);
  } else {
    const uint8_t* block = ValueAs<const uint8_t>(value);
    uint8_t length_field[4];
    std::memcpy(length_field, block, sizeof(length_field));
    const uint32_t length = length_field[0] | (length_field[1] << 8) | (length_field[2] << 16) |
                            (static_cast<uint32_t>(length_field[3]) << 24);
    if (length > INT32_MAX) return false;  // a negative signed length
    bytes = CopyBytes(block + sizeof(length_field), length);
  }
  if (bytes == nullptr) return false;
  copy->value = PointerValue(bytes);
  return true;
}

bool CPropVariantMap::SetProperty(tagE_PROPERTY id, const tagST_PROPVARIANT* value) {
  if (value == nullptr) return false;
  // The owned object is disposed of through its table, which a text or block lacks.
  if (id == kPropertyOwnedObject && IsCopiedType(value->type)) return false;
  tagST_PROPVARIANT copy;
  // The copy is made before the old value goes, so a failure leaves the entry intact.
  if (!CopyValue(*value, &copy)) return false;
  auto found = entries_.find(id);
  if (found != entries_.end()) {
    // Storing the object already held keeps it: disposing of it would leave the entry
    // pointing at a disposed object.
    if (!(id == kPropertyOwnedObject && found->second.value == copy.value)) {
      Dispose(id, found->second);
      FreeValue(found->second);
    }
    found->second = copy;
    return true;
  }
  try {
    entries_.emplace(id, copy);
  } catch (...) {
    FreeValue(copy);
    return false;
  }
  return true;
}

bool CPropVariantMap::GetProperty(tagE_PROPERTY id, tagST_PROPVARIANT* out) const {
  if (out == nullptr) return false;
  auto found = entries_.find(id);
  if (found == entries_.end()) return false;
  *out = found->second;
  return true;
}

void CPropVariantMap::RemoveProperty(tagE_PROPERTY id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  Dispose(id, found->second);
  FreeValue(found->second);
  entries_.erase(found);
}

void CPropVariantMap::Clear() {
  for (auto& [id, stored] : entries_) {
    Dispose(id, stored);
    FreeValue(stored);
  }
  entries_.clear();
}
