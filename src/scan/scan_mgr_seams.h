// What the scan manager needs from parts of the library that are not built yet: file-type
// recognition, the archive-type filter, the machine identifier and process scanning. Each
// function answers as stated until its part exists; then its body becomes that call.
#ifndef SCAN_SCAN_MGR_SEAMS_H_
#define SCAN_SCAN_MGR_SEAMS_H_

#include <cstdint>
#include <string>

namespace scan_mgr_seams {

// The built-in cloud query endpoint (host and port 8443), used when the configuration
// names no private one.
inline constexpr wchar_t kDefaultCloudQueryAddr[] = L"cloudquery.jzsdk.invalid:8443";

// Status of every process request until process scanning exists: "Method not implemented".
inline constexpr int64_t kProcessScanStatus = 3;

// File-type recognition of a path or buffer: -1, unknown.
int32_t FileTypeOfPath(const std::wstring& path);
int32_t FileTypeOfBuffer(const void* data, uint32_t size);
// The archive class of a file type: 0, not an archive.
int32_t JudgeFileClass(int32_t type, const std::wstring& path);
// Set-up and shut-down of the archive-type filter: nothing to do.
void InitFileTypeJudge();
void UninitFileTypeJudge();
// The machine identifier handed to the cloud engine: empty.
std::wstring MachineId();

}  // namespace scan_mgr_seams

#endif  // SCAN_SCAN_MGR_SEAMS_H_
