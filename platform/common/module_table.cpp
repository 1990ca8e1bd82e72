// The module table shared by the loader and the module configuration.
// Installation layout assumed: under the SDK root R, module libraries lie in R/modules/, the
// scan engine's base module in R/scan/.
#include "module_table.h"

#include <cwchar>

#include "nrx_base.h"

namespace standin {

namespace {

struct ModuleLibrary {
  const wchar_t* module_id;
  const char* path;  // relative to the SDK root
};

// Modules whose stand-in is not built yet are listed too: their file is simply missing.
constexpr ModuleLibrary kModuleLibraries[] = {
    {NRX_MODULE_BASE, "modules/libmodule_base.so"},
    {NRX_MODULE_HULLBASE, "modules/libmodule_hullbase.so"},
    {L"module.filetype", "modules/libmodule_filetype.so"},
    {L"module.cloudservice", "modules/libmodule_cloudservice.so"},
    {L"module.jzscanengbase", "scan/libmodule_jzscanengbase.so"},
};

}  // namespace

const char* ModuleLibraryPath(const wchar_t* module_id) {
  if (module_id == nullptr) {
    return nullptr;
  }
  for (const ModuleLibrary& library : kModuleLibraries) {
    if (std::wcscmp(library.module_id, module_id) == 0) {
      return library.path;
    }
  }
  return nullptr;
}

}  // namespace standin
