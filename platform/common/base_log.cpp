#include "base_log.h"

#include <dlfcn.h>

#include "module_table.h"
#include "nrx_base.h"
#include "nrx_log.h"
#include "sdk_root.h"

namespace standin {

void WriteBaseLog(const wchar_t* module_id, int32_t level, const std::wstring& text) noexcept {
  try {
    const std::string root = SdkRoot();
    const char* library = ModuleLibraryPath(NRX_MODULE_BASE);
    if (root.empty() || library == nullptr) return;
    // RTLD_NOLOAD: a module only writes through a base module the process already has.
    void* handle = dlopen((root + library).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return;
    const auto create =
        reinterpret_cast<NrxCreateObjectFn>(dlsym(handle, NRX_CREATE_OBJECT_SYMBOL));
    INrxLog* log = nullptr;
    if (create != nullptr && create(&IID_INrxLog, reinterpret_cast<void**>(&log)) == NRX_S_OK &&
        log != nullptr) {
      log->SetModule(module_id, 0);
      log->Write(text.c_str(), level);
      log->Release();
    }
    dlclose(handle);
  } catch (...) {
    // Out of memory: the line is lost.
  }
}

}  // namespace standin
