// The marks that an item's scan failed, so that its result reports the failure instead of
// "safe" when no engine detected it.
#ifndef SCAN_ITEMS_SCAN_FAILURE_MARK_H_
#define SCAN_ITEMS_SCAN_FAILURE_MARK_H_

#include <cstdint>

#include "jz_scan_item.h"

// Records on `item` (an item of this library) that an engine's scan of it failed (status
// 1); the scan tasks call it when an engine answers a failure other than a stop. False
// for a null item. Never throws and takes no memory.
bool MarkScanFailed(IJZScanItem* item) noexcept;
// Records on `item` that its scan could not be made for want of memory (status 4). False
// for a null item. Never throws and takes no memory.
bool MarkScanOutOfMemory(IJZScanItem* item) noexcept;
// The failure status recorded on `item`: 0 for none (or a null item), 1 when an engine
// failed, 4 when a report or attribute was lost for want of memory.
int64_t ScanFailureStatus(IJZScanItem* item) noexcept;

#endif  // SCAN_ITEMS_SCAN_FAILURE_MARK_H_
