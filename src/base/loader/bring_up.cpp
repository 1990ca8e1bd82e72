#include "base/loader/bring_up.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "base/loader/base_bootstrap.h"
#include "base/loader/library_handles.h"
#include "base/loader/process_statics.h"
#include "base/loader/sdk_paths.h"
#include "base/object/destroy_registry.h"
#include "base/system/os_calls.h"

namespace {

// The bring-up state changes only under this mutex.
struct CBringUpState {
  std::mutex mutex;
  bool started = false;
  int users = 0;
};

// Made in static storage and never destroyed, so that it outlives the exit-time tear-down;
// making it allocates nothing, so a bring-up out of memory still finds it.
CBringUpState& BringUpState() {
  alignas(CBringUpState) static unsigned char storage[sizeof(CBringUpState)];
  static CBringUpState* const state = new (storage) CBringUpState;
  return *state;
}

const char kModuleMarkerObject = 0;
std::atomic<const void*> module_marker{nullptr};
// True from the start of a bring-up to the start of the last tear-down: the libraries may be
// opened only then. Read without the bring-up mutex, which the bring-up itself holds while
// it opens them.
std::atomic<bool> base_open{false};

// This library's own directory, absolute; empty when it cannot be named.
std::string OwnLibraryDir() {
  std::string path = Base::OsCalls().own_library_path();
  size_t slash = path.rfind('/');
  if (!Base::IsAbsolutePath(path.c_str()) || slash == std::string::npos) return std::string();
  return path.substr(0, slash);
}

// One bring-up attempt.
bool BootstrapBase() {
  std::unique_ptr<CBaseBootstrap>& owner = Base::BootstrapOwner();
  if (!owner) owner = std::make_unique<CBaseBootstrap>();
  std::string dir = OwnLibraryDir();
  if (dir.empty()) return false;
  std::string root = dir + "/";
  setenv("NRX_SDKROOTPATH", root.c_str(), 1);
  Base::SetSdkRootPath(root);
  if (!owner->Init(0, 0)) return false;
  module_marker.store(&kModuleMarkerObject);
  return true;
}

}  // namespace

int InitBase() noexcept {
  CBringUpState& state = BringUpState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.started) {
    base_open = true;
    try {
      state.started = BootstrapBase();
    } catch (...) {
      state.started = false;  // out of memory: nothing was counted
    }
    base_open = state.started;
  }
  if (state.started) ++state.users;
  return state.started ? 1 : 0;
}

int UninitBase() {
  CBringUpState& state = BringUpState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.started || --state.users != 0) return 1;
  state.started = false;
  base_open = false;
  // No singleton may come back before the libraries it would use are closed.
  Base::BeginTeardown();
  Base::DestroyAllInstances();
  std::unique_ptr<CBaseBootstrap>& owner = Base::BootstrapOwner();
  void* runtime_handle = nullptr;
  if (owner) {
    owner->Uninit();
    runtime_handle = owner->TakeRuntimeHandle();
    owner.reset();
  }
  DlcloseIfOpen(runtime_handle);
  Base::CloseLoadedLibraries();
  Base::EndTeardown();
  return 1;
}

int IsNrxBaseReady() { return 1; }

bool IsBaseOpen() noexcept { return base_open; }

const void* ModuleMarker() { return module_marker.load(); }

std::wstring QuerySdkRootPath() {
  NrxBase::CModuleObject module(NRX_MODULE_BASE);
  _nrx_smart_ptr_t<ISpecialValue> values(module);
  if (!values) return std::wstring();
  wchar_t buffer[NRX_MODULE_LOCATION_CAPACITY] = {};
  if (!values->QueryModuleLocation(ModuleMarker(), buffer)) return std::wstring();
  buffer[NRX_MODULE_LOCATION_CAPACITY - 1] = L'\0';
  return buffer;
}

const char* GetBuildVersionString() { return "1.0.0.1058_libjzsdk"; }
