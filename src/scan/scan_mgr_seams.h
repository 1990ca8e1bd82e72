// What the scan manager needs from parts of the library that are not built yet: the
// machine identifier. Each answers as stated until its part exists; then it becomes that
// call.
#ifndef SCAN_SCAN_MGR_SEAMS_H_
#define SCAN_SCAN_MGR_SEAMS_H_

#include <cstdint>
#include <string>

#include "jzsdk/jzsdk.h"

namespace scan_mgr_seams {

// The machine identifier handed to the cloud engine: empty.
std::wstring MachineId();

}  // namespace scan_mgr_seams

#endif  // SCAN_SCAN_MGR_SEAMS_H_
