/*
 * Keeps typed values under text keys in a map whose key and value pointers both lead into one
 * pooled block per entry. The public setters reduce their value to a tag, an address and a byte
 * count for Set, and the typed getters go through Get, which insists on the same tag. One mutex
 * guards the map, the blocks and the running key total. A block must outlive the node that points
 * into it, so replacing a value re-keys the node before the old block is freed. Copying to another
 * bag works from a private snapshot once the mutex is released.
 */
#include "base/bags/bundle_store.h"

#include <algorithm>
#include <cwchar>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr int64_t kTagInt32 = 0;
constexpr int64_t kTagInt64 = 1;
constexpr int64_t kTagString = 2;
constexpr int64_t kTagBinary = 3;
constexpr int64_t kTagWString = 4;

// The data area is at least this large, whatever the value.
constexpr size_t kMinimumData = 8;

// Rounds up to a multiple of 4, so the header after the key is 4-aligned: a key of 4 characters
// takes 5 bytes with its NUL and is rounded to 8.
size_t RoundedKeyBytes(size_t key_bytes) { return (key_bytes + 3) & ~size_t{3}; }

}  // namespace

CASBundleImpl::~CASBundleImpl() { Clear(); }

// The map does not own the blocks, so each is freed by hand before the nodes go. This is the one
// place where the key total goes down.
void CASBundleImpl::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& entry : entries_) NrxBase::memory_pool::Free(const_cast<char*>(entry.first));
  entries_.clear();
  key_bytes_ = 0;
}

CASBundleImpl::Entry CASBundleImpl::NewBlock(const char* key, size_t key_bytes, int64_t tag,
                                             const void* value, uint32_t size) {
  // Cannot wrap: a key is shorter than half the address space and size fits 32 bits.
  const size_t rounded = RoundedKeyBytes(key_bytes);
  // For a 4-character key with an int32 value this is 8 + 16 + 8 = 32 bytes.
  const size_t bytes = rounded + sizeof(_VAL_ATOM) + std::max<size_t>(size, kMinimumData);
  auto* block = static_cast<char*>(NrxBase::PoolAlloc(bytes));
  if (block == nullptr) return {nullptr, nullptr};
  std::memcpy(block, key, key_bytes);
  auto* atom = reinterpret_cast<_VAL_ATOM*>(block + rounded);
  atom->tag = tag;
  // Records the value's own size, not the 8-byte minimum, so storing an int64 (8) over an int32
  // (4) makes a new block.
  atom->capacity = size;
  atom->size = size;
  std::memcpy(Data(atom), value, size);
  return {block, atom};
}

void CASBundleImpl::AddKeyBytes(size_t key_bytes) {
  // Saturates one below the maximum, so GetKeys can always report total + 1.
  constexpr int32_t kLimit = std::numeric_limits<int32_t>::max() - 1;
  // Never negative, since key_bytes_ is held at or below kLimit. Comparing with the room left
  // avoids an overflowing addition.
  const size_t room = static_cast<size_t>(kLimit - key_bytes_);
  key_bytes_ = key_bytes >= room ? kLimit : key_bytes_ + static_cast<int32_t>(key_bytes);
}

// Stores a value of any type, replacing whatever type the key held before. The size is zero for a
// null text or a binary length of zero or less, and is refused here. When memory runs out the
// answer is NRX_E_KEY_ABSENT and the store is as it was.
HRESULT CASBundleImpl::Set(const char* key, int64_t tag, const void* value, size_t size) {
  if (key == nullptr || value == nullptr || size == 0 ||
      size > std::numeric_limits<uint32_t>::max()) {
    return NRX_E_INVALIDARG;
  }
  const size_t key_bytes = std::strlen(key) + 1;
  const auto size32 = static_cast<uint32_t>(size);
  char* old_block = nullptr;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto found = entries_.find(key);
    // Capacity stays as it was when a shorter value moves in, so texts of 6, 3 and again 6 bytes
    // all use the same block.
    if (found != entries_.end() && found->second->capacity >= size32) {
      _VAL_ATOM* atom = found->second;
      atom->tag = tag;
      atom->size = size32;
      std::memcpy(Data(atom), value, size);
      return NRX_S_OK;
    }
    // The new block comes first, so a key whose value cannot grow keeps the old one.
    const Entry made = NewBlock(key, key_bytes, tag, value, size32);
    if (made.first == nullptr) return NRX_E_KEY_ABSENT;
    if (found != entries_.end()) {
      // Re-keying the existing node needs no allocation, so this step cannot fail.
      old_block = const_cast<char*>(found->first);
      // The node's key still points into the old block, so it gets the new key before insert
      // compares it with others. The old block is freed only after that.
      auto node = entries_.extract(found);
      node.key() = made.first;
      node.mapped() = made.second;
      entries_.insert(std::move(node));
    } else {
      try {
        entries_.emplace(made);
      } catch (const std::bad_alloc&) {
        NrxBase::memory_pool::Free(const_cast<char*>(made.first));
        return NRX_E_KEY_ABSENT;
      }
    }
    // Counts replacement blocks too, so the total is an upper bound: a 4-byte key whose value
    // outgrew its block once counts 8.
    AddKeyBytes(key_bytes);
  }
  // No node refers to this block any more, so it can be freed outside the lock.
  NrxBase::memory_pool::Free(old_block);
  return NRX_S_OK;
}

HRESULT CASBundleImpl::SetInt32(const char* key, int32_t value) {
  return Set(key, kTagInt32, &value, sizeof(value));
}

HRESULT CASBundleImpl::SetInt64(const char* key, int64_t value) {
  return Set(key, kTagInt64, &value, sizeof(value));
}

HRESULT CASBundleImpl::SetString(const char* key, const char* value) {
  // The terminator is counted, so an empty text has size 1 and is stored rather than refused.
  return Set(key, kTagString, value, value == nullptr ? 0 : std::strlen(value) + 1);
}

HRESULT CASBundleImpl::SetWString(const char* key, const wchar_t* value) {
  return Set(key, kTagWString, value,
             value == nullptr ? 0 : (std::wcslen(value) + 1) * sizeof(wchar_t));
}

HRESULT CASBundleImpl::SetBinary(const char* key, const uint8_t* data, int32_t length) {
  return Set(key, kTagBinary, data, length <= 0 ? 0 : static_cast<size_t>(length));
}

// Shared by all typed getters. A key held under another tag is reported as absent; an int32 is not
// widened for GetInt64.
HRESULT CASBundleImpl::Get(const char* key, int64_t tag, void* buffer, uint32_t* length) {
  if (key == nullptr || *key == '\0' || length == nullptr) return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(lock_);
  auto found = entries_.find(key);
  if (found == entries_.end() || found->second->tag != tag) return NRX_E_KEY_ABSENT;
  _VAL_ATOM* atom = found->second;
  // Tested before the null buffer, so a caller can pass null with a length of 0 to learn the size
  // needed, then call again with a buffer.
  if (atom->size > *length) {
    *length = atom->size;
    return NRX_S_BUFFER_TOO_SMALL;
  }
  *length = atom->size;
  if (buffer == nullptr) return NRX_E_INVALIDARG;
  std::memcpy(buffer, Data(atom), atom->size);
  return NRX_S_OK;
}

HRESULT CASBundleImpl::GetInt32(const char* key, int32_t* out) {
  uint32_t length = sizeof(*out);
  return Get(key, kTagInt32, out, &length);
}

HRESULT CASBundleImpl::GetInt64(const char* key, int64_t* out) {
  uint32_t length = sizeof(*out);
  return Get(key, kTagInt64, out, &length);
}

HRESULT CASBundleImpl::GetBinary(const char* key, void* buffer, uint32_t* length) {
  return Get(key, kTagBinary, buffer, length);
}

HRESULT CASBundleImpl::GetString(const char* key, char* buffer, uint32_t* length) {
  return Get(key, kTagString, buffer, length);
}

HRESULT CASBundleImpl::GetWString(const char* key, wchar_t* buffer, uint32_t* length) {
  return Get(key, kTagWString, buffer, length);
}

HRESULT CASBundleImpl::GetCount(int32_t* count) {
  if (count == nullptr) return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(lock_);
  *count = static_cast<int32_t>(entries_.size());
  return NRX_S_OK;
}

// Writes the keys in strcmp order, each with its NUL, then one closing NUL. For "a" and "bc", each
// stored once, it asks for 2 + 3 + 1 = 6 bytes. After replacements the size asked for can exceed
// the length reported on success. An empty bag needs 1 byte.
HRESULT CASBundleImpl::GetKeys(char* buffer, int32_t* length) {
  if (length == nullptr) return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(lock_);
  if (buffer == nullptr || *length <= key_bytes_) {
    *length = key_bytes_ + 1;
    return NRX_S_BUFFER_TOO_SMALL;
  }
  // The total never falls below what the keys need, so every key fits; the bound only
  // matters once the total has saturated.
  const auto room = static_cast<size_t>(*length);
  size_t written = 0;
  for (const auto& entry : entries_) {
    const size_t key_bytes = std::strlen(entry.first) + 1;
    // Stopping at equality keeps one byte free for the closing NUL.
    if (written + key_bytes >= room) break;
    std::memcpy(buffer + written, entry.first, key_bytes);
    written += key_bytes;
  }
  buffer[written] = '\0';
  *length = static_cast<int32_t>(written + 1);
  return NRX_S_OK;
}

// Answers the type tag itself cast to a pointer, not an address to read from. An int32 gives a
// null pointer, so only the result code tells whether the key exists.
HRESULT CASBundleImpl::GetValuePtr(const char* key, void** out) {
  if (out == nullptr || key == nullptr || *key == '\0') return NRX_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(lock_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return NRX_E_KEY_ABSENT;
  *out = reinterpret_cast<void*>(static_cast<intptr_t>(found->second->tag));
  return NRX_S_OK;
}

// Passes one entry to the setter of its type. Setter results are dropped, so a refused entry does
// not stop the ones after it.
void CASBundleImpl::Replay(IASBundleBase* destination, const Entry& entry) {
  _VAL_ATOM* atom = entry.second;
  const unsigned char* data = Data(atom);
  switch (atom->tag) {
    case kTagInt32: {
      int32_t value;
      std::memcpy(&value, data, sizeof(value));
      destination->SetInt32(entry.first, value);
      break;
    }
    case kTagInt64: {
      int64_t value;
      // The data area is only 4-aligned by layout, so the int64 is copied out instead of being
      // read through a cast pointer.
      std::memcpy(&value, data, sizeof(value));
      destination->SetInt64(entry.first, value);
      break;
    }
    case kTagString:
      destination->SetString(entry.first, reinterpret_cast<const char*>(data));
      break;
    case kTagBinary:
      // The cast loses nothing, because binary values enter through SetBinary, whose length is an
      // int32.
      destination->SetBinary(entry.first, data, static_cast<int32_t>(atom->size));
      break;
    case kTagWString:
      destination->SetWString(entry.first, reinterpret_cast<const wchar_t*>(data));
      break;
    default:
      break;
  }
}

void CASBundleImpl::CopyTo(IASBundleBase* destination) {
  // Copies of the entries, each in its own pooled block sized for its current value.
  std::vector<Entry, NrxBase::memory_pool_allocator<Entry>> snapshot;
  {
    std::lock_guard<std::mutex> lock(lock_);
    try {
      // Reserving up front means a failure here leaves nothing to free, and push_back below never
      // has to grow the vector while it holds raw blocks.
      snapshot.reserve(entries_.size());
    } catch (const std::bad_alloc&) {
      return;
    }
    for (const auto& entry : entries_) {
      _VAL_ATOM* atom = entry.second;
      const Entry copy =
          NewBlock(entry.first, std::strlen(entry.first) + 1, atom->tag, Data(atom), atom->size);
      // An entry without memory for its copy is left out, as a failing destination
      // setter would leave it out; the reserved vector itself cannot throw here.
      if (copy.first != nullptr) snapshot.push_back(copy);
    }
  }
  // Runs without the lock, so two bags being copied into each other on two threads cannot
  // deadlock. Each copied block is freed once it has been replayed.
  for (const Entry& entry : snapshot) {
    Replay(destination, entry);
    NrxBase::memory_pool::Free(const_cast<char*>(entry.first));
  }
}
