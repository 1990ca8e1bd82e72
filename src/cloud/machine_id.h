// The identifier that names this computer towards the cloud services.
#ifndef CLOUD_MACHINE_ID_H_
#define CLOUD_MACHINE_ID_H_

#include <string>

namespace cloud {

// The machine identifier that the scan manager hands to the cloud engine. This build
// derives none: it answers the empty text. Safe for concurrent use.
std::wstring MachineId();

}  // namespace cloud

#endif  // CLOUD_MACHINE_ID_H_
