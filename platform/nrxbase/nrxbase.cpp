// Stand-in of the base library libnrxbase.so: the module loader, the module configuration
// and the utils commands.
// Installation layout assumed: this file is R/libnrxbase.so, where R is the SDK root that the
// library names in NRX_SDKROOTPATH (absolute, ending in '/'); module libraries lie at
// R/modules/libmodule_<name>.so, and "module.jzscanengbase" at
// R/scan/libmodule_jzscanengbase.so (see common/module_table.cpp).
#include <dlfcn.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "event_counters.h"
#include "module_config.h"
#include "module_table.h"
#include "nrx_base.h"
#include "sdk_root.h"
#include "standin_factory.h"
#include "standin_object.h"
#include "utils.h"

namespace {

// Calls seen, for NrxStandInCount. Trivially destructible: objects may be used during exit.
standin::EventCounter g_events[] = {{"loader.load", {0}}};

// Test switch: while set, LoadModule refuses "module.base" (NrxStandInLoaderFail).
std::atomic<int> g_refuse_module_base{0};

bool IsRefused(const wchar_t* module_id) {
  return g_refuse_module_base && module_id != nullptr &&
         std::wcscmp(module_id, NRX_MODULE_BASE) == 0;
}

// Opens module libraries from the SDK root read when the loader is made. Safe for
// concurrent use.
class ModuleLoader final : public standin::Object<INrxModuleLoader, IID_INrxModuleLoader> {
 public:
  void* LoadModule(const wchar_t* module_id) override {
    standin::BumpEvent(g_events, "loader.load");
    const char* library = standin::ModuleLibraryPath(module_id);
    if (library == nullptr || root_.empty() || IsRefused(module_id)) {
      return nullptr;
    }
    try {
      // The handle is never closed: the module's objects may live anywhere in the process
      // until it exits. A missing file answers null.
      return dlopen((root_ + library).c_str(), RTLD_NOW | RTLD_LOCAL);
    } catch (...) {
      return nullptr;  // out of memory; nothing may throw across the library boundary
    }
  }

 private:
  const std::string root_ = standin::SdkRoot();
};

const standin::FactoryEntry kObjects[] = {
    {&IID_INrxModuleLoader, standin::NewObject<ModuleLoader>},
    {&IID_INrxModuleConfig, standin::NewObject<standin::ModuleConfig>},
    {&IID_INrxUtils, standin::NewObject<standin::Utils>},
    {&IID_NrxLoaderObjectA, standin::NewObject<standin::HeldObject<IID_NrxLoaderObjectA>>},
    {&IID_NrxLoaderObjectB, standin::NewObject<standin::HeldObject<IID_NrxLoaderObjectB>>},
};

}  // namespace

extern "C" HRESULT CreateNrxObject(const IID* iid, void** out) {
  return standin::CreateFromTable(kObjects, iid, out);
}

extern "C" int NrxStandInCount(const char* event) { return standin::CountEvent(g_events, event); }

extern "C" NRX_STANDIN_EXPORT void NrxStandInLoaderFail(const char* module_id, int fail) {
  if (module_id != nullptr && std::string(module_id) == "module.base") g_refuse_module_base = fail;
}
