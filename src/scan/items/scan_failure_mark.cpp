/*
 * Casts the interface pointer to CJzScanItem without a check, so only items of that class may be
 * passed, and sets or reads the failure status there.
 */
#include "scan/items/scan_failure_mark.h"

#include "jzsdk/jzsdk.h"
#include "scan/items/scan_item.h"

bool MarkScanFailed(IJZScanItem* item) noexcept {
  if (item == nullptr) return false;
  static_cast<CJzScanItem*>(item)->RecordFailure(JZ_STATUS_FAILED);
  return true;
}

bool MarkScanOutOfMemory(IJZScanItem* item) noexcept {
  if (item == nullptr) return false;
  static_cast<CJzScanItem*>(item)->RecordFailure(JZ_STATUS_OUT_OF_MEMORY);
  return true;
}

int64_t ScanFailureStatus(IJZScanItem* item) noexcept {
  return item != nullptr ? static_cast<CJzScanItem*>(item)->GetFailureStatus() : 0;
}
