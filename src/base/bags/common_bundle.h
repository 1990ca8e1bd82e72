// The library's property bag object and the functions that make one.
#ifndef BASE_BAGS_COMMON_BUNDLE_H_
#define BASE_BAGS_COMMON_BUNDLE_H_

#include "base/bags/bundle_store.h"
#include "base/object/nrx_object_impl.h"
#include "base/object/nrx_smart_ptr.h"
#include "jz_bundle.h"

// IASBundle over a CASBundleImpl, created with new and deleted on its last release. The
// declaration order of the overrides gives the class table its documented order: the bag
// operations, the destructor, AddRef, Release, Destroy, QueryInterface.
class ASCommonBundle : public IASBundle,
                       public Base::CNrxObjectImpl<ASCommonBundle, Base::empty_locker,
                                                   Base::default_object_creator<ASCommonBundle>> {
 public:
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

  ~ASCommonBundle() override = default;

  uint32_t AddRef() override;
  uint32_t Release() override;
  void Destroy() override;
  // IID_IASBundle answers the object's start, IID_ISmartUnknown its ISmartUnknown part.
  HRESULT QueryInterface(const IID& iid, void** out) override;

 private:
  CASBundleImpl store_;
};

// A new empty bag in *out holding the only reference: NRX_E_INVALIDARG for a null out,
// NRX_E_OUTOFMEMORY when no object can be made.
HRESULT CreateASBundle(IASBundle** out);
// A new empty bag, or null when none can be made.
_nrx_smart_ptr_t<IASBundle> MakeASBundle();

#endif  // BASE_BAGS_COMMON_BUNDLE_H_
