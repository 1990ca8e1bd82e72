// The local engine's handling of a detected file: repair by cutting out "cut" patterns, or
// deletion.
#ifndef PLATFORM_ENGINES_LOCAL_HANDLING_H_
#define PLATFORM_ENGINES_LOCAL_HANDLING_H_

#include <cstdint>
#include <functional>
#include <string>

#include "jz_scan_item.h"
#include "scan_control.h"
#include "signature_set.h"

namespace engines {

// Handles the path content of `item` as engine `engine_id` with `signatures` (see the
// module's header comment). 1 when every detection is cured (and for a clean path item),
// else 2. `journal` gets the detail of the one "handle" line: "<path> repaired|deleted|
// refused <reason>". May throw std::bad_alloc.
int32_t HandleLocalItem(const SignatureSet& signatures, IJZScanItem* item, uint32_t engine_id,
                        const ScanControl& control, uint32_t delay_ms,
                        const std::function<void(const std::string&)>& journal);

}  // namespace engines

#endif  // PLATFORM_ENGINES_LOCAL_HANDLING_H_
