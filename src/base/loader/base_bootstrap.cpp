/*
 * Starts the base runtime from its shared library, then the start-up object of "module.base", and
 * takes them down in reverse. Unload leaves the library open; TakeHandle gives its handle out
 * once, then null.
 */
#include "base/loader/base_bootstrap.h"

#include <clocale>

#include "base/loader/library_handles.h"
#include "base/loader/sdk_paths.h"

bool CBaseRuntime::Load() {
  NrxBase::CModuleObject module(Base::PathJoin(Base::GetLibraryDir(), Base::kHullBaseLibraryFile),
                                true);
  if (module.IsValid()) {
    module.CreateInstance(runtime_);
    if (runtime_ && runtime_->Start()) {
      handle_ = module.GetHandle();
      return true;
    }
  }
  // Released before the library is closed, because the object's code lives in it.
  runtime_.Release();
  DlcloseIfOpen(module.GetHandle());
  return false;
}

void CBaseRuntime::Unload() {
  if (runtime_) runtime_->Stop();
  runtime_.Release();
}

void* CBaseRuntime::TakeHandle() {
  void* handle = handle_;
  handle_ = nullptr;
  return handle;
}

bool CBaseBootstrap::Init(uint32_t flags, uint64_t reserved) {
  std::setlocale(LC_ALL, "");
  // Set before the load, so Uninit does its work after a failed Init too.
  initialised_ = true;
  if (!runtime_.Load()) return false;
  module_base_ = std::make_unique<NrxBase::CModuleObject>(NRX_MODULE_BASE);
  module_base_->CreateInstance(startup_);
  if (startup_) startup_->Setup(flags, reserved);
  return true;
}

void CBaseBootstrap::Uninit() {
  if (!initialised_) return;
  initialised_ = false;
  startup_.Release();
  module_base_.reset();
  runtime_.Unload();
}
