// The store behind every property bag: one memory-pool block per key holding the key,
// a small header and the value.
#ifndef BASE_BAGS_BUNDLE_STORE_H_
#define BASE_BAGS_BUNDLE_STORE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "base/memory/memory_pool.h"
#include "jz_bundle.h"

// Implements the fifteen bag operations of IASBundleBase (same names, same results) under
// one mutex. A block is the key and its NUL rounded up to 4 bytes, then _VAL_ATOM, then a
// data area of max(capacity, 8) bytes. A value replaces the old one in place while it fits
// the size the block was made for; otherwise a new block is made. Safe for concurrent use.
class CASBundleImpl {
 public:
  CASBundleImpl() = default;
  ~CASBundleImpl();
  CASBundleImpl(const CASBundleImpl&) = delete;
  CASBundleImpl& operator=(const CASBundleImpl&) = delete;

  void Clear();
  // Replays a snapshot taken under this store's lock, so the destination's lock is never
  // taken while this one is held. REQUIRES: destination is not the bag of this store.
  void CopyTo(IASBundleBase* destination);
  HRESULT SetInt32(const char* key, int32_t value);
  HRESULT SetInt64(const char* key, int64_t value);
  HRESULT SetString(const char* key, const char* value);
  HRESULT SetWString(const char* key, const wchar_t* value);
  HRESULT SetBinary(const char* key, const uint8_t* data, int32_t length);
  HRESULT GetInt32(const char* key, int32_t* out);
  HRESULT GetInt64(const char* key, int64_t* out);
  HRESULT GetBinary(const char* key, void* buffer, uint32_t* length);
  HRESULT GetString(const char* key, char* buffer, uint32_t* length);
  HRESULT GetWString(const char* key, wchar_t* buffer, uint32_t* length);
  HRESULT GetCount(int32_t* count);
  HRESULT GetKeys(char* buffer, int32_t* length);
  HRESULT GetValuePtr(const char* key, void** out);

 private:
  // The header that follows the key. Packed to 4 bytes: the key before it is rounded to 4
  // bytes only, and the data after it stays 4-aligned for wide text.
#pragma pack(push, 4)
  struct _VAL_ATOM {
    int64_t tag;        // 0 int32, 1 int64, 2 string, 3 binary, 4 wide string
    uint32_t capacity;  // size of the value the block was made for
    uint32_t size;      // size of the current value
  };
#pragma pack(pop)
  static_assert(sizeof(_VAL_ATOM) == 16, "the header is 16 bytes");

  struct KeyLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
  };
  // Key pointer into the entry's own block, which starts with the key.
  using Entries =
      std::map<const char*, _VAL_ATOM*, KeyLess,
               NrxBase::memory_pool_allocator<std::pair<const char* const, _VAL_ATOM*>>>;
  using Entry = std::pair<const char*, _VAL_ATOM*>;

  static unsigned char* Data(_VAL_ATOM* atom) { return reinterpret_cast<unsigned char*>(atom + 1); }
  // A block holding `key` and a copy of the value; null when the pool gives nothing.
  static Entry NewBlock(const char* key, size_t key_bytes, int64_t tag, const void* value,
                        uint32_t size);
  static void Replay(IASBundleBase* destination, const Entry& entry);

  HRESULT Set(const char* key, int64_t tag, const void* value, size_t size);
  HRESULT Get(const char* key, int64_t tag, void* buffer, uint32_t* length);
  void AddKeyBytes(size_t key_bytes);

  std::mutex lock_;
  Entries entries_;
  // Key bytes of every block made since the last Clear; serves GetKeys only.
  int32_t key_bytes_ = 0;
};

#endif  // BASE_BAGS_BUNDLE_STORE_H_
