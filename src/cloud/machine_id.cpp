// The scan manager's stand-in answers for parts not built yet (see the header).
#include "cloud/machine_id.h"

namespace scan_mgr_seams {

std::wstring MachineId() { return std::wstring(); }

}  // namespace scan_mgr_seams
