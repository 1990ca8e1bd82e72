// Fuzz target: the update-information files ("basicupdateinfo.json",
// "engineupdateinfo.json") that the external updater writes, read for their version.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_sdk_root.h"
#include "update/update_info_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path =
      fuzzing::FuzzSdkRoot::Get().Write("conf/basicupdateinfo.json", data, size);
  std::string version;
  ReadUpdateInfoVersion(path, "antivirussdk_client", version);
  return 0;
}
