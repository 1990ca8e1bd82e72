// The loader of the two base libraries and of the base library's module loader.
#ifndef BASE_LOADER_HULL_LOADER_H_
#define BASE_LOADER_HULL_LOADER_H_

#include <mutex>

#include "base/object/nrx_smart_ptr.h"
#include "nrx_base.h"

namespace Base {

// Opens libhullbase.so and libnrxbase.so from the library directory and keeps the base
// library's loader objects. A library or object that is missing is tried again at the
// next use; once everything is held a use only tests the fields. Safe for concurrent use.
class CHullLoaderInstance {
 public:
  CHullLoaderInstance();
  ~CHullLoaderInstance();
  CHullLoaderInstance(const CHullLoaderInstance&) = delete;
  CHullLoaderInstance& operator=(const CHullLoaderInstance&) = delete;

  // Loads what is missing, then answers a counted copy of the module loader (null when
  // it cannot be had), so that no other thread's reload can release it while in use.
  _nrx_smart_ptr_t<INrxModuleLoader> GetModuleLoader();

 private:
  void LoadLibraries();
  void LoadHullBase();
  void LoadNrxBase();

  std::mutex mutex_;
  _nrx_smart_ptr_t<INrxModuleConfig> module_config_;
  _nrx_smart_ptr_t<ISmartUnknown> loader_object_a_;
  _nrx_smart_ptr_t<INrxModuleLoader> module_loader_;
  _nrx_smart_ptr_t<ISmartUnknown> hull_object_;
  _nrx_smart_ptr_t<ISmartUnknown> loader_object_b_;
  void* hull_handle_ = nullptr;
  void* nrx_handle_ = nullptr;
};

// The loader singleton's module loader; null while the base library is missing, and
// outside a bring-up (see IsBaseOpen).
_nrx_smart_ptr_t<INrxModuleLoader> GetModuleLoader();
// The handle of a module library by module id; null without the module loader.
void* GetModuleHandleByName(const wchar_t* module_id);

}  // namespace Base

#endif  // BASE_LOADER_HULL_LOADER_H_
