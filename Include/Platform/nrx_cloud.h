// The cloud service module "module.cloudservice", shared by this library and the module:
// its option object and its query service. The module calls nothing of ours; we call both
// objects through their tables, so the order of the operations below is fixed.
#ifndef NRX_CLOUD_H_
#define NRX_CLOUD_H_

#include <cstdint>

#include "jz_bundle.h"
#include "nrx_object.h"

// Options of the cloud service and of one query, keyed by C strings ("CS." ...). The
// reference-count part (ISmartUnknown) comes first, the typed setters of the property bag
// second; the caller sets options through the second part. Safe for use from one thread
// at a time.
class ICloudServiceOptions : public ISmartUnknown, public IASBundleBase {
 protected:
  ~ICloudServiceOptions() = default;
};

// The query service. Safe for concurrent use.
class ICloudQueryService : public ISmartUnknown {
 public:
  // Takes the service's options from `options` (read during the call only); a failure has
  // bit 31 set.
  virtual HRESULT Init(ICloudServiceOptions* options) = 0;
  // One query described by `options` (read during the call only). Returns within the
  // service's time limit; the answer's meaning is the service's.
  virtual HRESULT Query(ICloudServiceOptions* options) = 0;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  // Sets one option of the service itself; both texts are copied.
  virtual HRESULT SetOption(const char* key, const char* value) = 0;
};

inline constexpr IID IID_ICloudServiceOptions{
    0x2E4BB61D, 0x3893, 0x4117, {0x86, 0xEC, 0x4F, 0x06, 0x2F, 0x26, 0xCA, 0xD0}};
inline constexpr IID IID_ICloudQueryService{
    0xC416FB52, 0x52AC, 0x4360, {0xB7, 0x9F, 0x5B, 0x2A, 0x55, 0x23, 0x02, 0xFB}};
NRX_BIND_IID(ICloudServiceOptions, IID_ICloudServiceOptions);
NRX_BIND_IID(ICloudQueryService, IID_ICloudQueryService);

#endif  // NRX_CLOUD_H_
