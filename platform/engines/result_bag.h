// The engine's own property bag, in which it hands a report to a scan item; the item copies
// it (CopyTo) and reads "is_substream_virus" and "file_name" from it.
#ifndef PLATFORM_ENGINES_RESULT_BAG_H_
#define PLATFORM_ENGINES_RESULT_BAG_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "counted.h"
#include "jz_bundle.h"

namespace engines {

// IASBundle over a map of tagged byte values, with the results the interface documents.
// Every operation takes the bag's lock, so it is safe for concurrent use.
class ResultBag final : public Counted<IASBundle> {
 public:
  // A new empty bag holding one reference, or null when no memory can be had.
  static ResultBag* Create();

  void Clear() override;
  void CopyTo(IASBundleBase* destination) override;
  HRESULT SetInt32(const char* key, int32_t value) override;
  HRESULT SetInt64(const char* key, int64_t value) override;
  HRESULT SetString(const char* key, const char* value) override;
  HRESULT SetWString(const char* key, const wchar_t* value) override;
  HRESULT SetBinary(const char* key, const uint8_t* data, int32_t length) override;
  HRESULT GetInt32(const char* key, int32_t* out) override;
  HRESULT GetInt64(const char* key, int64_t* out) override;
  HRESULT GetBinary(const char* key, void* buffer, uint32_t* length) override;
  HRESULT GetString(const char* key, char* buffer, uint32_t* length) override;
  HRESULT GetWString(const char* key, wchar_t* buffer, uint32_t* length) override;
  HRESULT GetCount(int32_t* count) override;
  HRESULT GetKeys(char* buffer, int32_t* length) override;
  HRESULT GetValuePtr(const char* key, void** out) override;

  // IID_IASBundle answers the bag's start, IID_ISmartUnknown its ISmartUnknown part.
  HRESULT QueryInterface(const IID& iid, void** out) override;

 private:
  // The type tags that GetValuePtr reports.
  enum Tag : int { kInt32 = 0, kInt64 = 1, kString = 2, kBinary = 3, kWString = 4 };
  struct Value {
    Tag tag;
    std::vector<uint8_t> bytes;
  };

  ResultBag() = default;
  ~ResultBag() override = default;

  HRESULT Set(const char* key, Tag tag, const void* data, size_t size);
  // Copies a value of exactly `size` bytes into `out`.
  HRESULT GetFixed(const char* key, Tag tag, void* out, size_t size);
  // The sized getters: the size query, the too-small answer and the copy.
  HRESULT GetSized(const char* key, Tag tag, void* buffer, uint32_t* length);

  std::mutex mutex_;
  std::map<std::string, Value> values_;
};

}  // namespace engines

#endif  // PLATFORM_ENGINES_RESULT_BAG_H_
