/*
 * Gets a library handle by module id or by path, looks up the creation function in it and makes
 * objects through that function.
 */
#include "base/module_object.h"

#include "base/hull_loader.h"
#include "base/library_handles.h"

namespace NrxBase {
namespace {

bool FindEntry(void* handle, NrxCreateObjectFn* entry) {
  // Starts null because *entry is assigned even when the lookup fails.
  void* address = nullptr;
  bool found = Base::GetSymbol(handle, NRX_CREATE_OBJECT_SYMBOL, &address);
  *entry = reinterpret_cast<NrxCreateObjectFn>(address);
  return found;
}

}  // namespace

bool CModuleObject::Load(const wchar_t* module_id) {
  handle_ = Base::GetModuleHandleByName(module_id);
  // A null handle skips the lookup and leaves entry_ as it was.
  return handle_ != nullptr && FindEntry(handle_, &entry_);
}

bool CModuleObject::LoadFromPath(const std::string& path) {
  handle_ = DlopenAbsolute(path.c_str());
  return handle_ != nullptr && FindEntry(handle_, &entry_);
}

HRESULT CModuleObject::CreateInstance(const IID& iid, void** out) const {
  if (out == nullptr) return NRX_E_INVALIDARG;
  if (!IsValid()) return NRX_E_NOINTERFACE;
  return entry_(&iid, out);
}

}  // namespace NrxBase
