// An engine of the module: its set-up from the private node, its journal, and the lending of
// at most its instance count of scanner instances at a time.
#ifndef PLATFORM_ENGINES_SCANNER_ENGINE_H_
#define PLATFORM_ENGINES_SCANNER_ENGINE_H_

#include <memory>
#include <mutex>
#include <vector>

#include "counted.h"
#include "engine_core.h"
#include "jz_scanner.h"
#include "scanner_instance.h"

namespace engines {

// Options are journaled and change nothing. Lending is safe for concurrent use; instances
// are made on demand and kept for later borrowers. Until SetInstanceCount one instance is
// lent at a time.
class ScannerEngine final : public Counted<IJzScanner> {
 public:
  explicit ScannerEngine(const EngineKind& kind) : core_(std::make_shared<EngineCore>(kind)) {}

  HRESULT SetOption(const wchar_t* key, const wchar_t* value) override;
  // NRX_E_INVALIDARG for unusable private settings, NRX_E_FAIL for definitions that do not
  // load; the earlier set-up then stays.
  HRESULT Init(INrxXmlNode* private_node) override;
  HRESULT Uninit() override;
  HRESULT SetScannerId(uint32_t id) override;
  // NRX_E_INVALIDARG for 0, which would leave every borrower waiting for ever.
  HRESULT SetInstanceCount(uint32_t count) override;
  int32_t AcquireInstance(IScannerInstance** out) override;
  // NRX_E_INVALIDARG for an instance this engine has not lent.
  HRESULT ReleaseInstance(IScannerInstance* instance) override;
  // Reads the definitions file again; NRX_E_FAIL (the old definitions stay) when it does not
  // load or the engine was never initialised.
  HRESULT Reload() override;

 private:
  ~ScannerEngine() override;

  const std::shared_ptr<EngineCore> core_;
  std::mutex lending_mutex_;  // guards the three fields below
  uint32_t instance_count_ = 1;
  // Every instance made, each holding one reference of the engine's.
  std::vector<ScannerInstance*> idle_;
  std::vector<ScannerInstance*> lent_;
};

}  // namespace engines

#endif  // PLATFORM_ENGINES_SCANNER_ENGINE_H_
