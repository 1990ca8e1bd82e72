/*
 * Opens the two base libraries by path from the library directory, asks their factories for the
 * loader objects and hands out the module loader, which finds modules by id. The free functions
 * first test IsBaseOpen, then go through the singleton, whose getter retries whatever is missing
 * before it copies the pointer. The SDK root has to be set first: with an empty root the joined
 * path is relative and nothing opens.
 */
#include "base/loader/hull_loader.h"

#include "base/loader/bring_up.h"
#include "base/loader/library_handles.h"
#include "base/loader/sdk_paths.h"
#include "base/object/single_instance.h"

namespace Base {
namespace {

// Replaces `out` with a new object of the factory; the factory's code is not looked at.
template <class I>
void CreateInto(NrxCreateObjectFn factory, const IID& iid, _nrx_smart_ptr_t<I>& out) {
  factory(&iid, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

}  // namespace

CHullLoaderInstance::CHullLoaderInstance() { LoadLibraries(); }

// The objects go while their libraries are still mapped. The two handles are not closed here,
// because LoadLibraryFile stacked them and CloseLoadedLibraries closes them later.
CHullLoaderInstance::~CHullLoaderInstance() {
  loader_object_b_.Release();
  hull_object_.Release();
  module_loader_.Release();
  loader_object_a_.Release();
  module_config_.Release();
}

_nrx_smart_ptr_t<INrxModuleLoader> CHullLoaderInstance::GetModuleLoader() {
  LoadLibraries();
  // Taken only after LoadLibraries has returned, since that locks the same non-recursive mutex
  // itself.
  std::lock_guard<std::mutex> lock(mutex_);
  return module_loader_;
}

void CHullLoaderInstance::LoadLibraries() {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadHullBase();
  LoadNrxBase();
}

void CHullLoaderInstance::LoadHullBase() {
  if (hull_object_) return;
  if (hull_handle_ == nullptr)
    hull_handle_ = LoadLibraryFile(PathJoin(GetLibraryDir(), kHullBaseLibraryFile).c_str());
  if (NrxCreateObjectFn factory = GetObjectFactory(hull_handle_))
    CreateInto(factory, IID_NrxHullBaseObject, hull_object_);
}

void CHullLoaderInstance::LoadNrxBase() {
  // One missing object is enough to have all four made again, replacing those already held.
  if (module_config_ && loader_object_a_ && module_loader_ && loader_object_b_) return;
  // The handle is kept across retries, so a missing object does not open and stack the library a
  // second time.
  if (nrx_handle_ == nullptr)
    nrx_handle_ = LoadLibraryFile(PathJoin(GetLibraryDir(), kNrxBaseLibraryFile).c_str());
  NrxCreateObjectFn factory = GetObjectFactory(nrx_handle_);
  // Returning before the first CreateInto keeps the objects already held, which it would have
  // emptied.
  if (factory == nullptr) return;
  CreateInto(factory, IID_INrxModuleLoader, module_loader_);
  CreateInto(factory, IID_NrxLoaderObjectA, loader_object_a_);
  CreateInto(factory, IID_INrxModuleConfig, module_config_);
  CreateInto(factory, IID_NrxLoaderObjectB, loader_object_b_);
}

_nrx_smart_ptr_t<INrxModuleLoader> GetModuleLoader() {
  // Outside a bring-up nothing is opened: a module asked for after the last tear-down
  // would load the base libraries again, uncounted and never closed.
  if (!IsBaseOpen()) return nullptr;
  CHullLoaderInstance* loader = single_instance<CHullLoaderInstance>::instance();
  return loader == nullptr ? nullptr : loader->GetModuleLoader();
}

void* GetModuleHandleByName(const wchar_t* module_id) {
  _nrx_smart_ptr_t<INrxModuleLoader> loader = GetModuleLoader();
  return loader ? loader->LoadModule(module_id) : nullptr;
}

}  // namespace Base
