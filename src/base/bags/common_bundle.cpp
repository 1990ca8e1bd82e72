/*
 * Puts the bag interface on top of a CASBundleImpl member and adds object lifetime and interface
 * lookup. The bag operations forward straight to the store, which does its own locking and
 * argument checks, while reference counting goes to the CNrxObjectImpl base. New bags come from
 * CreateASBundle, and MakeASBundle wraps it for callers who prefer a smart pointer to a result
 * code.
 */
#include "base/bags/common_bundle.h"

void ASCommonBundle::Clear() { store_.Clear(); }

// This check also upholds the store's precondition that the destination is another bag, and the
// store calls through the pointer without testing it for null.
void ASCommonBundle::CopyTo(IASBundleBase* destination) {
  // Copying into itself would only rewrite every value with itself.
  if (destination == nullptr || destination == static_cast<IASBundleBase*>(this)) return;
  store_.CopyTo(destination);
}

HRESULT ASCommonBundle::SetInt32(const char* key, int32_t value) {
  return store_.SetInt32(key, value);
}

HRESULT ASCommonBundle::SetInt64(const char* key, int64_t value) {
  return store_.SetInt64(key, value);
}

HRESULT ASCommonBundle::SetString(const char* key, const char* value) {
  return store_.SetString(key, value);
}

HRESULT ASCommonBundle::SetWString(const char* key, const wchar_t* value) {
  return store_.SetWString(key, value);
}

HRESULT ASCommonBundle::SetBinary(const char* key, const uint8_t* data, int32_t length) {
  return store_.SetBinary(key, data, length);
}

HRESULT ASCommonBundle::GetInt32(const char* key, int32_t* out) {
  return store_.GetInt32(key, out);
}

HRESULT ASCommonBundle::GetInt64(const char* key, int64_t* out) {
  return store_.GetInt64(key, out);
}

HRESULT ASCommonBundle::GetBinary(const char* key, void* buffer, uint32_t* length) {
  return store_.GetBinary(key, buffer, length);
}

HRESULT ASCommonBundle::GetString(const char* key, char* buffer, uint32_t* length) {
  return store_.GetString(key, buffer, length);
}

HRESULT ASCommonBundle::GetWString(const char* key, wchar_t* buffer, uint32_t* length) {
  return store_.GetWString(key, buffer, length);
}

HRESULT ASCommonBundle::GetCount(int32_t* count) { return store_.GetCount(count); }

HRESULT ASCommonBundle::GetKeys(char* buffer, int32_t* length) {
  return store_.GetKeys(buffer, length);
}

HRESULT ASCommonBundle::GetValuePtr(const char* key, void** out) {
  return store_.GetValuePtr(key, out);
}

uint32_t ASCommonBundle::AddRef() { return InternalAddRef(); }

uint32_t ASCommonBundle::Release() { return InternalRelease(); }

// The qualified name picks the base's version; a plain Destroy() would call this override again
// without end.
void ASCommonBundle::Destroy() { CNrxObjectImpl::Destroy(); }

// Each branch casts to the interface asked for before the pointer becomes untyped, since the two
// base parts can lie at different addresses. Ids other than IID_IASBundle reach the second call,
// whose list holds IID_ISmartUnknown alone.
HRESULT ASCommonBundle::QueryInterface(const IID& iid, void** out) {
  if (iid == IID_IASBundle) {
    return Base::AnswerInterface(this, static_cast<IASBundle*>(this), iid, out, {&IID_IASBundle});
  }
  return Base::AnswerInterface(this, static_cast<ISmartUnknown*>(this), iid, out,
                               {&IID_ISmartUnknown});
}

// The local smart pointer holds the creation reference and drops it on return, leaving the caller
// with the one obtained through QueryInterface. If creation fails, *out is not written.
HRESULT CreateASBundle(IASBundle** out) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  _nrx_smart_ptr_t<ISmartUnknown> unknown;
  HRESULT code = ASCommonBundle::CreateInstance(unknown.ReleaseAndGetAddressOf());
  if (NrxFailed(static_cast<uint32_t>(code))) return code;
  return unknown->QueryInterface(IID_IASBundle, reinterpret_cast<void**>(out));
}

// The result code is dropped, so callers must test the pointer before using it.
_nrx_smart_ptr_t<IASBundle> MakeASBundle() {
  _nrx_smart_ptr_t<IASBundle> bag;
  CreateASBundle(bag.ReleaseAndGetAddressOf());
  return bag;
}
