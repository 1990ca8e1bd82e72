// The stand-in local engine of "module.jzscanengbase" made and driven directly, through this
// program's own statically linked base code, against the SDK root being measured.
#ifndef BENCH_DIRECT_LOCAL_ENGINE_H_
#define BENCH_DIRECT_LOCAL_ENGINE_H_

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "base/bags/xml_accessors.h"
#include "base/loader/bring_up.h"
#include "base/loader/module_object.h"
#include "base/system/os_calls.h"
#include "jz_scanner.h"
#include "scan/profile/load_xml_root.h"
#include "scan/profile/scanner_property_values.h"
#include "sdk_root.h"

namespace bench {

// The bring-up finds the stand-ins beside the library's own file; here that is the SDK root.
inline std::string LibraryInSdkRoot() { return SdkRoot() + "libjzsdk.so"; }

// The private node the sample profile gives the local engine, read from a file of its own.
inline _nrx_smart_ptr_t<INrxXmlNode> LocalEnginePrivateNode() {
  char pattern[] = "/tmp/jzsdk-bench-XXXXXX.xml";
  const int fd = mkstemps(pattern, 4);
  if (fd < 0) return {};
  close(fd);
  std::ofstream(pattern) << "<profile><private signatures=\"signatures.txt\"/></profile>";
  const std::string path = pattern;
  _nrx_smart_ptr_t<INrxXmlNode> root =
      LoadXmlRoot(std::wstring(path.begin(), path.end()).c_str(), L"profile");
  unlink(pattern);
  return root ? SelectXmlNode(root, L"private") : _nrx_smart_ptr_t<INrxXmlNode>();
}

// The local engine of "module.jzscanengbase", made and initialised through this program's
// own base bring-up, which it holds while it lives.
class DirectLocalEngine {
 public:
  DirectLocalEngine() {
    Base::OsCalls().own_library_path = &LibraryInSdkRoot;
    base_up_ = InitBase() == 1;
    if (!base_up_) return;
    module_.emplace(JZ_MODULE_SCAN_ENGINE_BASE);
    void* out = nullptr;
    if (!module_->IsValid() || module_->CreateInstance(CLSID_JzLocalEngine, &out) != NRX_S_OK) {
      return;
    }
    engine_ = static_cast<IJzScanner*>(out);
    _nrx_smart_ptr_t<INrxXmlNode> node = LocalEnginePrivateNode();
    ready_ = node && engine_->Init(node.Get()) == NRX_S_OK;
  }
  ~DirectLocalEngine() {
    if (engine_ != nullptr) engine_->Release();
    module_.reset();
    if (base_up_) UninitBase();
  }
  DirectLocalEngine(const DirectLocalEngine&) = delete;
  DirectLocalEngine& operator=(const DirectLocalEngine&) = delete;

  bool ready() const { return ready_; }
  // The initialised engine, lent while this object lives.
  IJzScanner* engine() const { return engine_; }

  // One scan as a scan task makes it with the sample settings: borrow an instance, set the
  // properties the task sets, scan the one item, give the instance back. False when no
  // instance is lent or the scan fails.
  bool Scan(IJZScanItem* item) {
    IScannerInstance* instance = nullptr;
    if (engine_->AcquireInstance(&instance) != JZ_ACQUIRE_LENT) return false;
    instance->SetProperty(L"JzControlState", AddressAsValue(&control_state_));
    instance->SetProperty(L"JzSetFileTypeJudgePtr", AddressAsValue(nullptr));
    instance->SetProperty(L"JzIsGetPackageLevels", SwitchValue(false));
    instance->SetProperty(L"JzSetPackageContinue", SwitchValue(false));
    instance->SetProperty(L"JzPackageScanWithHandle", SwitchValue(false));
    IJZScanItem* items[] = {item};
    const HRESULT answer = instance->Scan(items, 1);
    engine_->ReleaseInstance(instance);
    instance->Release();
    return answer >= 0;
  }

 private:
  bool base_up_ = false;
  std::optional<NrxBase::CModuleObject> module_;
  IJzScanner* engine_ = nullptr;
  bool ready_ = false;
  // Never stopped: the engine reads it between blocks, as it reads the library's.
  std::shared_ptr<JzMainEngineKey::_JzControlState> control_state_ =
      std::make_shared<JzMainEngineKey::_JzControlState>();
};

}  // namespace bench

#endif  // BENCH_DIRECT_LOCAL_ENGINE_H_
