// The detecting half of an engine: its loaded definitions and how it scans with them.
#ifndef PLATFORM_ENGINES_DETECTOR_H_
#define PLATFORM_ENGINES_DETECTOR_H_

#include <cstdint>
#include <functional>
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
  // Handles the item (see local_handling.h): 1 cured, 2 not; `journal` takes the detail of
  // the "handle" line. An engine that handles nothing answers 0 and writes no line. May
  // throw std::bad_alloc.
  virtual int32_t Handle(IJZScanItem* item, uint32_t engine_id, const ScanControl& control,
                         uint32_t delay_ms,
                         const std::function<void(const std::string&)>& journal) const {
    (void)item, (void)engine_id, (void)control, (void)delay_ms, (void)journal;
    return 0;
  }
};

// The local engine's detector over the signature file at `path` (the EICAR string only for
// an empty path); null when the file cannot be loaded.
std::shared_ptr<const Detector> LoadLocalDetector(const std::string& path);

// The cloud engine's detector over the verdict file at `path` (no verdicts for an empty
// path); null when the file cannot be loaded.
std::shared_ptr<const Detector> LoadCloudDetector(const std::string& path);

}  // namespace engines

#endif  // PLATFORM_ENGINES_DETECTOR_H_
