#include "scan/scan_failure_mark.h"

#include "base/bundle_accessors.h"
#include "base/common_bundle.h"
#include "base/nrx_smart_ptr.h"

bool MarkScanFailed(IJZScanItem* item) noexcept {
  if (item == nullptr) return false;
  // The item merges a given bundle into its basic information, making one when it has none.
  _nrx_smart_ptr_t<IASBundle> mark = MakeASBundle();
  return mark && mark->SetInt32(kSdkScanFailed, 1) == NRX_S_OK &&
         item->SetBasicInfo(mark.Get()) == NRX_S_OK;
}

bool IsScanFailed(IJZScanItem* item) noexcept {
  if (item == nullptr) return false;
  _nrx_smart_ptr_t<IASBundle> basic;
  if (item->GetBasicInfo(basic.ReleaseAndGetAddressOf()) != NRX_S_OK) return false;
  return GetBundleInt32(basic.Get(), kSdkScanFailed, 0) == 1;
}
