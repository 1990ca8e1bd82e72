// Process-wide holder of the base-library objects that answer file extensions and the
// library's location.
#ifndef BASE_LOADER_PUBLIC_HELPER_H_
#define BASE_LOADER_PUBLIC_HELPER_H_

#include <mutex>
#include <string>

#include "base/loader/module_object.h"
#include "base/object/nrx_smart_ptr.h"
#include "nrx_base.h"

class CPublicHelper {
 public:
  CPublicHelper() : module_base_(NRX_MODULE_BASE) {}
  ~CPublicHelper();
  CPublicHelper(const CPublicHelper&) = delete;
  CPublicHelper& operator=(const CPublicHelper&) = delete;

  static CPublicHelper* Instance();

  // Creates the objects and finds the product directory and this library's location
  // (`marker` lies inside it): 0 once initialised, -1 on failure (a later call tries
  // again). Safe for concurrent use.
  int Init(const void* marker);
  // The extension of a path, as the base library answers it, copied while the lock is
  // held: the library may reuse its text for the next query, so every caller gets its own.
  // Empty when there is none, and before Init succeeded far enough to hold the value
  // object. Safe for concurrent use.
  std::wstring QueryFileExtension(const wchar_t* path);
  // A symbol of a library handle; null for a null handle or name, or when not found.
  static void* GetProcAddress(void* handle, const char* name);

 private:
  bool CreateObjects();
  void ReleaseObjects();

  bool initialised_ = false;
  std::mutex mutex_;
  _nrx_smart_ptr_t<INrxUtils> utils_;
  _nrx_smart_ptr_t<ISmartUnknown> hull_module_object_;
  _nrx_smart_ptr_t<ISpecialValue> special_value_;
  _nrx_smart_ptr_t<INrxMemoryPool> memory_pool_;
  _nrx_smart_ptr_t<INrxMemHash> mem_hash_;
  std::wstring module_location_;
  std::wstring product_dir_;
  std::wstring module_dir_;
  NrxBase::CModuleObject module_base_;
  _nrx_smart_ptr_t<ISmartUnknown> base_module_object_;
};

#endif  // BASE_LOADER_PUBLIC_HELPER_H_
