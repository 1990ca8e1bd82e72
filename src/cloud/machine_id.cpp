// This build derives no machine identifier (see the header).
#include "cloud/machine_id.h"

namespace cloud {

std::wstring MachineId() { return std::wstring(); }

}  // namespace cloud
