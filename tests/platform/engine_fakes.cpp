/*
 * Keeps what an engine reports to a scan item as copies in freshly made bundles. An engine may
 * therefore change or release its own bundle afterwards without altering what a test reads. Null
 * sources are refused before anything is stored.
 */
#include "engine_fakes.h"

#include "base/common_bundle.h"

namespace engine_test {

HRESULT FakeScanItem::QueryInterface(const IID& iid, void** out) {
  return Base::AnswerInterface(this, static_cast<IJZScanItem*>(this), iid, out,
                               {&IID_IJZScanItem, &IID_ISmartUnknown});
}

HRESULT FakeScanItem::GetScannerResult(int32_t engine_id, IASBundle** out) {
  // Searches from the newest report back, so a repeated engine id yields its latest bundle.
  for (auto report = reports_.rbegin(); report != reports_.rend(); ++report) {
    if (report->engine_id == engine_id) return Give(report->bag, out);
  }
  return -1;
}

_nrx_smart_ptr_t<IASBundle> FakeScanItem::Copy(IASBundle* source) {
  _nrx_smart_ptr_t<IASBundle> copy = MakeASBundle();
  if (copy && source != nullptr) source->CopyTo(copy.Get());
  return copy;
}

HRESULT FakeScanItem::SetScanResult(IASBundle* source) {
  if (source == nullptr) return NRX_E_INVALIDARG;
  scan_result_ = Copy(source);
  return scan_result_ ? NRX_S_OK : NRX_E_OUTOFMEMORY;
}

HRESULT FakeScanItem::AddScannerResult(int32_t engine_id, IASBundle* source) {
  if (source == nullptr) return NRX_E_INVALIDARG;
  reports_.push_back({engine_id, Copy(source)});
  return -1;
}

}  // namespace engine_test
