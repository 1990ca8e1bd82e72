// The option object of the stand-in cloud service: a property bag that keeps its entries
// in the order they were first set, so the journal shows them as the caller wrote them.
#ifndef PLATFORM_CLOUDSERVICE_SERVICE_OPTIONS_H_
#define PLATFORM_CLOUDSERVICE_SERVICE_OPTIONS_H_

#include <mutex>
#include <string>
#include <vector>

#include "nrx_cloud.h"
#include "standin_object.h"

namespace cloudservice {

// The setters and the fixed-size and binary getters work as the bag interface documents;
// the wide-text, key-list and copy operations are not needed here and answer
// NRX_E_NOTIMPL (Clear and CopyTo do nothing). Safe for concurrent use.
class ServiceOptions final
    : public standin::Object<ICloudServiceOptions, IID_ICloudServiceOptions> {
 public:
  void Clear() override;
  void CopyTo(IASBundleBase*) override {}
  HRESULT SetInt32(const char* key, int32_t value) override;
  HRESULT SetInt64(const char* key, int64_t value) override;
  HRESULT SetString(const char* key, const char* value) override;
  HRESULT SetWString(const char*, const wchar_t*) override { return NRX_E_NOTIMPL; }
  HRESULT SetBinary(const char* key, const uint8_t* data, int32_t length) override;
  HRESULT GetInt32(const char* key, int32_t* out) override;
  HRESULT GetInt64(const char* key, int64_t* out) override;
  HRESULT GetBinary(const char* key, void* buffer, uint32_t* length) override;
  HRESULT GetString(const char* key, char* buffer, uint32_t* length) override;
  HRESULT GetWString(const char*, wchar_t*, uint32_t*) override { return NRX_E_NOTIMPL; }
  HRESULT GetCount(int32_t* count) override;
  HRESULT GetKeys(char*, int32_t*) override { return NRX_E_NOTIMPL; }
  HRESULT GetValuePtr(const char*, void**) override { return NRX_E_NOTIMPL; }

  // "key=value" for every entry in set order, joined by ';': integers in decimal, strings
  // as they are, binary values as lower-case hexadecimal digits.
  std::string JournalText();

 private:
  enum class Kind { kInt32, kInt64, kString, kBinary };
  struct Entry {
    std::string key;
    Kind kind;
    int64_t number;
    std::string bytes;  // strings and binary values
  };

  HRESULT Set(const char* key, Kind kind, int64_t number, std::string bytes);
  const Entry* Find(const char* key, Kind kind) const;

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

// Lower-case hexadecimal digits of `bytes`.
std::string HexText(const std::string& bytes);

}  // namespace cloudservice

#endif  // PLATFORM_CLOUDSERVICE_SERVICE_OPTIONS_H_
