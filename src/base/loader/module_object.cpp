/*
 * Turns a module id or an absolute path into a handle and a factory entry, and creates the
 * module's objects through that entry.
 */
#include "base/loader/module_object.h"

#include "base/loader/hull_loader.h"
#include "base/loader/library_handles.h"

namespace NrxBase {
bool CModuleObject::Load(const wchar_t* module_id) {
  handle_ = Base::GetModuleHandleByName(module_id);
  // A null handle gives a null entry, so a failed reload also drops the entry of an earlier load.
  entry_ = Base::GetObjectFactory(handle_);
  return IsValid();
}

bool CModuleObject::LoadFromPath(const std::string& path) {
  handle_ = DlopenAbsolute(path.c_str());
  entry_ = Base::GetObjectFactory(handle_);
  return IsValid();
}

HRESULT CModuleObject::CreateInstance(const IID& iid, void** out) const {
  if (out == nullptr) return NRX_E_INVALIDARG;
  if (!IsValid()) return NRX_E_NOINTERFACE;
  return entry_(&iid, out);
}

}  // namespace NrxBase
