// What the scan manager needs from parts of the library that are not built yet: the
// machine identifier. Each answers as stated until its part exists; then it becomes that
// call.
#ifndef CLOUD_MACHINE_ID_H_
#define CLOUD_MACHINE_ID_H_

#include <cstdint>
#include <string>

#include "jzsdk/jzsdk.h"

namespace scan_mgr_seams {

// The machine identifier handed to the cloud engine: empty.
std::wstring MachineId();

}  // namespace scan_mgr_seams

#endif  // CLOUD_MACHINE_ID_H_
