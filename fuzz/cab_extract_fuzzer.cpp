// Fuzz target: cab files extracted into a fresh folder. Whatever the bytes, nothing may
// appear beside that folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_sdk_root.h"
#include "update/cab_extract.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::FuzzSdkRoot& root = fuzzing::FuzzSdkRoot::Get();
  const fs::path sandbox = root.path() + "cab-sandbox";
  std::error_code ignored;
  fs::remove_all(sandbox, ignored);
  fs::create_directories(sandbox / "out");
  const std::string cab = root.Write("cab-sandbox/input.cab", data, size);
  ExtractCabToDir(cab.c_str(), (sandbox / "out").c_str());
  for (const auto& entry : fs::directory_iterator(sandbox)) {
    const std::string name = entry.path().filename().string();
    if (name != "out" && name != "input.cab") std::abort();
  }
  fs::remove_all(sandbox, ignored);
  return 0;
}
