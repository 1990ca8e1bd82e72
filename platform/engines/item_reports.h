// What the engines write into scan items: result bundles under the engine's id, the merged
// scan result, and reports of infected archive members.
#ifndef PLATFORM_ENGINES_ITEM_REPORTS_H_
#define PLATFORM_ENGINES_ITEM_REPORTS_H_

#include <cstdint>
#include <string>

#include "jz_scan_item.h"

namespace engines {

// The detection of the whole item: the engine's result and the item's merged scan result
// become a bundle with "virus_name", "risk_order" 1, "risk_class" 1, "scanner_id" and
// "threat_virus", and, for a file of `file_size` bytes (-1: no file), "standin_file_size"
// in the engine's own result, which handling checks later. NRX_E_OUTOFMEMORY when no bundle
// can be made, else the answer of SetScanResult.
HRESULT ReportItemDetection(IJZScanItem* item, uint32_t engine_id, const std::wstring& virus_name,
                            int32_t threat, int64_t file_size = -1);

// The key of that size.
inline constexpr char kStandinFileSize[] = "standin_file_size";

// The report of one infected member of a container: an engine result with the keys above
// (threat 0) and "is_substream_virus" 1 and "file_name" the member's name. The item keeps
// it among its member results; the report of the whole item must follow, so that it is the
// engine's latest result.
HRESULT ReportMemberDetection(IJZScanItem* item, uint32_t engine_id, const std::wstring& member,
                              const std::wstring& virus_name);

// The wide text under `key` of the item's basic information; empty when there is none.
std::wstring ReadBasicText(IJZScanItem* item, const char* key);

}  // namespace engines

#endif  // PLATFORM_ENGINES_ITEM_REPORTS_H_
