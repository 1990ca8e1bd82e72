// A scanner instance: the properties its borrower set, and scan calls over the engine's
// current detector.
#ifndef PLATFORM_ENGINES_SCANNER_INSTANCE_H_
#define PLATFORM_ENGINES_SCANNER_INSTANCE_H_

#include <memory>

#include "counted.h"
#include "engine_core.h"
#include "jz_scanner.h"
#include "scan_control.h"

namespace engines {

// Made by its engine with the engine's reference; a borrower uses it from one thread at a
// time. Scan answers NRX_E_INVALIDARG for no items, NRX_E_FAIL before the engine's Init, and
// otherwise the detector's answer; null entries of the list are passed over. Handle takes
// one item and answers the detector's answer (the local engine: 1 cured, 2 not; the cloud
// engine handles nothing: 0), 2 for anything else.
class ScannerInstance final : public Counted<IScannerInstance> {
 public:
  explicit ScannerInstance(std::shared_ptr<const EngineCore> core) : core_(std::move(core)) {}

  HRESULT SetProperty(const wchar_t* key, const wchar_t* value) override;
  HRESULT Scan(IJZScanItem** items, int32_t count) override;
  int32_t Handle(IJZScanItem** item, uint32_t count) override;

  // Forgets every property, so that nothing of one borrower reaches the next. Called by
  // the engine when the instance comes back.
  void ResetProperties() { control_ = {}; }

 private:
  ~ScannerInstance() override = default;

  const std::shared_ptr<const EngineCore> core_;
  ScanControl control_;
};

}  // namespace engines

#endif  // PLATFORM_ENGINES_SCANNER_INSTANCE_H_
