// Fuzz target: the stand-in cloud service's settings file "cloudquery.cfg.yaml".
#include <cstddef>
#include <cstdint>
#include <string>

#include "service_settings.h"

// Parses the input as settings text and traps when the resulting timeout is zero or above
// kMaxTimeoutMs, a range that must hold for malformed input too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const cloudservice::ServiceSettings settings = cloudservice::ParseServiceSettings(text, "/conf/");
  if (settings.timeout_ms == 0 || settings.timeout_ms > cloudservice::kMaxTimeoutMs)
    __builtin_trap();
  return 0;
}
