// The answer of the scan manager to a process request.
#ifndef PROCMEM_PROCESS_SCAN_STATUS_H_
#define PROCMEM_PROCESS_SCAN_STATUS_H_

#include "jzsdk/jzsdk.h"

namespace procmem {

// This build reads no process memory: the scan manager answers the process requests it
// takes with status 3, "Method not implemented".
inline constexpr JzStatus kProcessScanStatus = JZ_STATUS_NOT_IMPLEMENTED;

}  // namespace procmem

#endif  // PROCMEM_PROCESS_SCAN_STATUS_H_
