// The scan manager's stand-in answers for parts not built yet (see the header).
#include "scan/scan_mgr_seams.h"

namespace scan_mgr_seams {

int32_t FileTypeOfPath(const std::wstring&) { return -1; }

int32_t FileTypeOfBuffer(const void*, uint32_t) { return -1; }

int32_t JudgeFileClass(int32_t, const std::wstring&) { return 0; }

void InitFileTypeJudge() {}

void UninitFileTypeJudge() {}

std::wstring MachineId() { return std::wstring(); }

}  // namespace scan_mgr_seams
