// The base runtime held while the library is up.
#ifndef BASE_LOADER_BASE_BOOTSTRAP_H_
#define BASE_LOADER_BASE_BOOTSTRAP_H_

#include <cstdint>
#include <memory>

#include "base/loader/module_object.h"
#include "base/object/nrx_smart_ptr.h"
#include "nrx_base.h"

// libhullbase.so, opened by absolute path, and its started runtime.
class CBaseRuntime {
 public:
  // Opens the library from the library directory and starts its runtime. A failed load
  // releases what it made and closes the handle it opened.
  bool Load();
  // Stops and releases the runtime; the handle stays with the caller (TakeHandle).
  void Unload();
  void* TakeHandle();

 private:
  void* handle_ = nullptr;
  _nrx_smart_ptr_t<INrxRuntime> runtime_;
};

// The runtime, "module.base" and its start-up object while the library is up.
class CBaseBootstrap {
 public:
  CBaseBootstrap() = default;
  ~CBaseBootstrap() { Uninit(); }
  CBaseBootstrap(const CBaseBootstrap&) = delete;
  CBaseBootstrap& operator=(const CBaseBootstrap&) = delete;

  // Sets the process locale, starts the runtime, loads "module.base" and runs its
  // set-up. False when the runtime cannot be started.
  bool Init(uint32_t flags, uint64_t reserved);
  void Uninit();
  void* TakeRuntimeHandle() { return runtime_.TakeHandle(); }

 private:
  bool initialised_ = false;
  CBaseRuntime runtime_;
  std::unique_ptr<NrxBase::CModuleObject> module_base_;
  _nrx_smart_ptr_t<INrxStartup> startup_;
};

#endif  // BASE_LOADER_BASE_BOOTSTRAP_H_
