// SyncScanMem of 4 KiB and 1 MiB through libjzsdk.so against the work it cannot avoid, done
// directly in the same run: the stand-in local engine's scan of a buffer item, driven as a scan
// task drives it, plus MD5 and SHA1 of the buffer. The summary prints library / direct for
// each size. Both sides use the SDK root of JZSDK_BENCH_SDK_ROOT (default: this build's).
//
// Both sides share one process. That is sound here: libjzsdk.so exports its C functions
// only and this program exports nothing, so its own statically linked copy of the base code
// and the library's copy never bind to each other; each benchmark brings its side up and
// tears it down within its run, so only one copy drives the shared stand-in libraries at a
// time; and both copies name the same SDK root in NRX_SDKROOTPATH.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "base/bags/common_bundle.h"
#include "base/bags/xml_accessors.h"
#include "base/loader/bring_up.h"
#include "base/loader/module_object.h"
#include "base/system/os_calls.h"
#include "bench_buffer.h"
#include "fake_content.h"
#include "fake_scan_item.h"
#include "jz_scanner.h"
#include "scan/profile/load_xml_root.h"
#include "scan/profile/scanner_property_values.h"
#include "sdk_session.h"
#include "summary_reporter.h"

namespace bench {
namespace {

void BM_SyncScanMem(benchmark::State& state) {
  const std::string buffer = CleanBuffer(static_cast<size_t>(state.range(0)));
  SdkSession session(SdkSession::LocalOnly(4));
  if (!session.ready()) return state.SkipWithError("Init failed");
  for (auto _ : state) {
    if (!SyncScanMemCompletes(buffer)) return state.SkipWithError("scan failed or no hashes");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_SyncScanMem)->Arg(kSmall)->Arg(kLarge);

// The bring-up finds the stand-ins beside the library's own file; here that is the SDK root.
std::string LibraryInSdkRoot() { return SdkRoot() + "libjzsdk.so"; }

// The private node the sample profile gives the local engine, read from a file of its own.
_nrx_smart_ptr_t<INrxXmlNode> LocalEnginePrivateNode() {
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

// A buffer item over `bytes`, as the pipeline builds one for SyncScanMem.
_nrx_smart_ptr_t<IJZScanItem> BufferItem(const std::string& bytes) {
  _nrx_smart_ptr_t<IJzFileContent> content;
  MakeObject<engine_test::FakeContent>(content, JZ_CONTENT_BUFFER, L"Mem", bytes, nullptr);
  _nrx_smart_ptr_t<IJZScanItem> item;
  MakeObject<testing_support::CFakeScanItem>(item, std::move(content), MakeASBundle());
  // The engine reports into the item, as into the pipeline's own.
  if (item) static_cast<testing_support::CFakeScanItem*>(item.Get())->Record();
  return item;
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

void Digest(const EVP_MD* type, const std::string& buffer) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(buffer.data(), buffer.size(), digest, &length, type, nullptr);
  benchmark::DoNotOptimize(digest);
}

void BM_DirectScanMem(benchmark::State& state) {
  const std::string buffer = CleanBuffer(static_cast<size_t>(state.range(0)));
  DirectLocalEngine engine;
  _nrx_smart_ptr_t<IJZScanItem> item = BufferItem(buffer);
  if (!engine.ready() || !item) return state.SkipWithError("engine not initialised");
  for (auto _ : state) {
    if (!engine.Scan(item.Get())) return state.SkipWithError("scan failed");
    Digest(EVP_md5(), buffer);
    Digest(EVP_sha1(), buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_DirectScanMem)->Arg(kSmall)->Arg(kLarge);

void PrintSummary(const SummaryReporter& reporter) {
  std::printf("SDK root: %s\n", SdkRoot().c_str());
  const auto ratio = [&reporter](size_t size, const char* goal) {
    const std::string arg = "/" + std::to_string(size);
    PrintRatio("SyncScanMem " + std::to_string(size) + " B, library / engine+MD5+SHA1 direct",
               reporter.Seconds("BM_SyncScanMem" + arg), reporter.Seconds("BM_DirectScanMem" + arg),
               goal);
  };
  ratio(kSmall, "<= 1.5");
  ratio(kLarge, "<= 1.1");
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, &bench::PrintSummary); }
