// A base-library module reached by module id (or, for the bring-up, by path), through
// which objects of that module are created.
#ifndef BASE_LOADER_MODULE_OBJECT_H_
#define BASE_LOADER_MODULE_OBJECT_H_

#include <string>

#include "base/object/nrx_object_impl.h"
#include "nrx_object.h"

namespace NrxBase {

// Holds a module library's handle and its CreateNrxObject entry; owns neither, so
// destroying it unloads and releases nothing. Invalid when either is missing.
class CModuleObject : public Base::CNonCopyable {
 public:
  explicit CModuleObject(const wchar_t* module_id) { Load(module_id); }
  // The bring-up opens libhullbase.so by absolute path; the flag changes nothing.
  CModuleObject(const std::string& path, bool) { LoadFromPath(path); }

  bool Load(const wchar_t* module_id);
  bool LoadFromPath(const std::string& path);
  bool IsValid() const { return handle_ != nullptr && entry_ != nullptr; }
  explicit operator bool() const { return IsValid(); }
  void* GetHandle() const { return handle_; }

  // NRX_E_INVALIDARG for a null out, NRX_E_NOINTERFACE when the module is not loaded,
  // otherwise the module's own answer.
  HRESULT CreateInstance(const IID& iid, void** out) const;

  // Creates the object for I into `out`, which is emptied first in every case.
  template <class I>
  HRESULT CreateInstance(_nrx_smart_ptr_t<I>& out) const {
    return CreateInstance(*_nrx_smart_ptr_t<I>::GetIID(),
                          reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
  }

 private:
  NrxCreateObjectFn entry_ = nullptr;
  void* handle_ = nullptr;
};

}  // namespace NrxBase

#endif  // BASE_LOADER_MODULE_OBJECT_H_
