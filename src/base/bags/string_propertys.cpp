#include "base/bags/string_propertys.h"

#include <algorithm>
#include <new>

namespace {

// The value area is at least this large, whatever the value.
constexpr size_t kMinimumValue = 8;

}  // namespace

bool CJzStringPropertys::HasKey(const char* name) const {
  return name != nullptr && values_.find(name) != values_.end();
}

const char* CJzStringPropertys::GetValue(const char* name) const {
  if (name == nullptr) return nullptr;
  auto found = values_.find(name);
  return found == values_.end() ? nullptr : Text(found->second);
}

void CJzStringPropertys::Write(_VAL_ATOM* atom, const char* value, int32_t length) {
  // Exactly `length` bytes and a NUL: callers also pass unterminated texts.
  atom->length = length;
  std::memcpy(Text(atom), value, static_cast<size_t>(length));
  Text(atom)[length] = '\0';
}

CJzStringPropertys::Entry CJzStringPropertys::NewBlock(const char* name, const char* value,
                                                       int32_t length) {
  // Cannot wrap: a name is shorter than half the address space and length below 2^31.
  const size_t name_bytes = std::strlen(name) + 1;
  const size_t bytes =
      name_bytes + sizeof(_VAL_ATOM) + std::max(static_cast<size_t>(length) + 1, kMinimumValue);
  auto* block = static_cast<char*>(NrxBase::PoolAlloc(bytes));
  if (block == nullptr) return {nullptr, nullptr};
  std::memset(block, 0, bytes);
  std::memcpy(block, name, name_bytes);
  auto* atom = reinterpret_cast<_VAL_ATOM*>(block + name_bytes);
  Write(atom, value, length);
  return {block, atom};
}

int CJzStringPropertys::SetValue(const char* name, const char* value, int32_t length) {
  if (name == nullptr || value == nullptr || length < 0) return 0;
  auto found = values_.find(name);
  if (found == values_.end()) return Insert(name, value, length);
  if (found->second->length >= length) {
    Write(found->second, value, length);
    return 1;
  }
  // The new block comes first, so a value that cannot grow stays as it was.
  const Entry made = NewBlock(name, value, length);
  if (made.first == nullptr) return 0;
  char* old_block = const_cast<char*>(found->first);
  // Re-keying the existing node needs no allocation, so this step cannot fail.
  auto node = values_.extract(found);
  node.key() = made.first;
  node.mapped() = made.second;
  values_.insert(std::move(node));
  NrxBase::memory_pool::Free(old_block);
  return 1;
}

int CJzStringPropertys::Insert(const char* name, const char* value, int32_t length) {
  if (name == nullptr || value == nullptr || length < 0) return 0;
  const Entry made = NewBlock(name, value, length);
  if (made.first == nullptr) return 0;
  bool inserted = false;
  try {
    inserted = values_.emplace(made).second;
  } catch (const std::bad_alloc&) {
  }
  if (!inserted) NrxBase::memory_pool::Free(const_cast<char*>(made.first));
  return inserted ? 1 : 0;
}

void CJzStringPropertys::Clear() {
  for (const auto& entry : values_) NrxBase::memory_pool::Free(const_cast<char*>(entry.first));
  values_.clear();
}
