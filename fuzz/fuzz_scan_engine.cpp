#include "fuzz_scan_engine.h"

#include <cstdlib>

#include "fuzz_sdk_root.h"
#include "jzsdk/jzsdk.h"

namespace fuzzing {

// No empty line: the first one would end the file.
const char kFuzzConfig[] =
    "[scan]\n"
    "use_yak=1\n"
    "usecloudquery=1\n"
    "workerthread=1\n"
    "need_calchash=1\n"
    "package_found_virus_continue=1\n"
    "[handle]\n"
    "handlerthread=1\n";

std::string WriteFuzzConfig() { return FuzzSdkRoot::Get().Write("conf/fuzz.ini", kFuzzConfig); }

void StartScanEngine() {
  const std::string config = WriteFuzzConfig();
  const JzInterfaceId engine = JZ_IID_SCAN_ENGINE;
  if (GetInstance(&engine) != 0) SetUpFailed("no scan engine object");
  const long code = Init(&engine, config.c_str());
  if (code != 0) SetUpFailed("the scan engine's Init answered " + std::to_string(code));
  // Released as a host releases it before it ends.
  std::atexit([] {
    const JzInterfaceId engine = JZ_IID_SCAN_ENGINE;
    Release(&engine);
  });
}

}  // namespace fuzzing
