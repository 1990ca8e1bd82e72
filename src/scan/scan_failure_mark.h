// The mark that an engine failed to scan an item, so that the item's result reports the
// failure (status 1) instead of "safe" when no engine detected it.
#ifndef SCAN_SCAN_FAILURE_MARK_H_
#define SCAN_SCAN_FAILURE_MARK_H_

#include "jz_scan_item.h"

// The int32 key, set to 1 in the item's basic information, that records the failure.
inline constexpr char kSdkScanFailed[] = "sdk_scan_failed";

// Records on `item` that an engine's scan of it failed; the scan tasks call it when an
// engine answers a failure other than a stop. An item without basic information gets
// one. False when nothing could be recorded (null item, no memory). Never throws.
bool MarkScanFailed(IJZScanItem* item) noexcept;
// True when a failed scan was recorded on `item`; false for a null item.
bool IsScanFailed(IJZScanItem* item) noexcept;

#endif  // SCAN_SCAN_FAILURE_MARK_H_
