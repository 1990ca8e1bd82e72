// The detecting half of an engine: its loaded definitions and how it scans with them.
#ifndef PLATFORM_ENGINES_DETECTOR_H_
#define PLATFORM_ENGINES_DETECTOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "jz_scan_item.h"
#include "scan_control.h"

namespace engines {

// Immutable once loaded, so the instances of an engine share one on any thread; a reload
// makes a new one while scans finish with the old.
class Detector {
 public:
  virtual ~Detector() = default;
  // Scans `count` items (none null) and writes the findings into them, reporting as engine
  // `engine_id`. NRX_S_OK, JZ_SCAN_E_STOPPED, or the first failure met; may throw
  // std::bad_alloc.
  virtual HRESULT Scan(IJZScanItem* const* items, int32_t count, uint32_t engine_id,
                       const ScanControl& control) const = 0;
};

// The local engine's detector over the signature file at `path` (the EICAR string only for
// an empty path); null when the file cannot be loaded.
std::shared_ptr<const Detector> LoadLocalDetector(const std::string& path);

// The cloud engine's detector over the verdict file at `path` (no verdicts for an empty
// path); null when the file cannot be loaded.
std::shared_ptr<const Detector> LoadCloudDetector(const std::string& path);

}  // namespace engines

#endif  // PLATFORM_ENGINES_DETECTOR_H_
