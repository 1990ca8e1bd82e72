// A small store of named text values, kept in memory-pool blocks.
#ifndef BASE_BAGS_STRING_PROPERTYS_H_
#define BASE_BAGS_STRING_PROPERTYS_H_

#include <cstdint>
#include <cstring>
#include <map>

#include "base/memory/memory_pool.h"

// Names (compared with strcmp, so case-sensitive) to text values. Each name and its value
// share one pool block: the name and its NUL, a 32-bit value length, then the value and its
// NUL in max(length + 1, 8) bytes. A value no longer than the one stored last is written in
// place, so pointers from GetValue stay valid across it; a longer one gets a new block.
// Destruction returns every block. No lock: one store must not be used from two threads
// at the same time.
class CJzStringPropertys {
 public:
  CJzStringPropertys() = default;
  ~CJzStringPropertys() { Clear(); }
  CJzStringPropertys(const CJzStringPropertys&) = delete;
  CJzStringPropertys& operator=(const CJzStringPropertys&) = delete;

  // False for a null name.
  bool HasKey(const char* name) const;
  // The stored value text, NUL-terminated, or null for an absent or null name.
  const char* GetValue(const char* name) const;
  // Stores the first `length` bytes of `value` (which need not be terminated) with a NUL
  // after them: 1 when stored, 0 for a null name or value, a negative length or when no
  // block could be had (then any earlier value stays).
  int SetValue(const char* name, const char* value, int32_t length);
  // SetValue for a name that is not stored: 1 when inserted, 0 for a stored name or when
  // no memory could be had.
  int Insert(const char* name, const char* value, int32_t length);
  // Returns every block to the pool and empties the store.
  void Clear();

 private:
  // The length field after the name; packed, because the name before it has any length.
#pragma pack(push, 1)
  struct _VAL_ATOM {
    int32_t length;  // of the value text, without its NUL
  };
#pragma pack(pop)

  struct NameLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
  };
  // Name pointer into the entry's own block, which starts with the name.
  using Values = std::map<const char*, _VAL_ATOM*, NameLess,
                          NrxBase::memory_pool_allocator<std::pair<const char* const, _VAL_ATOM*>>>;
  using Entry = std::pair<const char*, _VAL_ATOM*>;

  static char* Text(_VAL_ATOM* atom) { return reinterpret_cast<char*>(atom + 1); }
  static void Write(_VAL_ATOM* atom, const char* value, int32_t length);
  // A zero-filled block holding name and value; null when the pool gives nothing.
  static Entry NewBlock(const char* name, const char* value, int32_t length);

  Values values_;
};

#endif  // BASE_BAGS_STRING_PROPERTYS_H_
