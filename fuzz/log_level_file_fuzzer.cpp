// Fuzz target: the log configuration file "jzlog.dat", read by the logger's reader of it.
// The logger reads its own file once per level and process, so the target calls the
// reader on a file of its own for every input.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/logging/logger.h"
#include "fuzz_sdk_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::FuzzSdkRoot::Get().Write("fuzz-jzlog.dat", data, size);
  std::atomic<int32_t> threshold{LOG_INFO};
  Base::ReadLogThreshold(path, threshold);
  return 0;
}
