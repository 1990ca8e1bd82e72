#include "version_report.h"

#include <cstdio>

#include "engine_session.h"
#include "jzsdk/jzsdk.h"
#include "library_location.h"
#include "own_output.h"
#include "path_display.h"
#include "report.h"

namespace jzscan {
namespace {

// One "NAME: VERSION" line for a version the library keeps under `key`.
void PrintReported(const char* name, const char* key) {
  const char* version = GetProperty(key);
  std::fprintf(Output(), "%s: %s\n", name, version != nullptr ? version : "not reported");
}

}  // namespace

void PrintOwnVersions() {
  std::fprintf(Output(), "jzscan %s\n", JZSCAN_VERSION);
  const std::string library = LibraryFile();
  const std::string version = LibraryFileVersion(library);
  std::fprintf(Output(), "library: %s, loaded from %s\n",
               version.empty() ? "version not reported" : version.c_str(),
               library.empty() ? "an unknown file" : DisplayPath(library).c_str());
}

int PrintEngineVersions(const std::string& config) {
  // The library learns the other versions from its update manager while it initialises.
  EngineSession engine;
  if (!engine.Start(config)) return kExitError;
  PrintReported("basic module", "jz_basic_version");
  PrintReported("engine", "jz_engine_version");
  return FlushOutput() ? kExitClean : kExitError;
}

}  // namespace jzscan
