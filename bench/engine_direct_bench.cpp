// The stand-in local engine of "module.jzscanengbase" called directly, as a scan task calls
// it (borrow an instance, set the package property, scan one buffer item, give it back):
// the engine's share of what pipeline_bench measures for SyncScanMem.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/bags/common_bundle.h"
#include "base/bags/xml_accessors.h"
#include "base/loader/bring_up.h"
#include "base/loader/module_object.h"
#include "base/system/os_calls.h"
#include "bench_buffer.h"
#include "engine_fakes.h"
#include "fake_scan_item.h"
#include "jz_scanner.h"
#include "scan/profile/load_xml_root.h"

namespace bench {
namespace {

const std::string kSdkRoot = JZSDK_BENCH_SDK_ROOT;

// The bring-up finds the stand-ins beside the library's own file; here that is the SDK root.
std::string LibraryInSdkRoot() { return kSdkRoot + "libjzsdk.so"; }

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
  return item;
}

void BM_LocalEngineScan(benchmark::State& state) {
  const std::string buffer = CleanBuffer(static_cast<size_t>(state.range(0)));
  Base::OsCalls().own_library_path = &LibraryInSdkRoot;
  if (InitBase() != 1) return state.SkipWithError("InitBase failed");
  {
    NrxBase::CModuleObject module(JZ_MODULE_SCAN_ENGINE_BASE);
    void* out = nullptr;
    if (!module.IsValid() || module.CreateInstance(CLSID_JzLocalEngine, &out) != NRX_S_OK) {
      UninitBase();
      return state.SkipWithError("no local engine");
    }
    IJzScanner* engine = static_cast<IJzScanner*>(out);
    _nrx_smart_ptr_t<INrxXmlNode> node = LocalEnginePrivateNode();
    _nrx_smart_ptr_t<IJZScanItem> item = BufferItem(buffer);
    if (!node || engine->Init(node.Get()) != NRX_S_OK || !item) {
      state.SkipWithError("engine not initialised");
    } else {
      IJZScanItem* items[] = {item.Get()};
      for (auto _ : state) {
        IScannerInstance* instance = nullptr;
        if (engine->AcquireInstance(&instance) != JZ_ACQUIRE_LENT) {
          state.SkipWithError("no instance lent");
          break;
        }
        instance->SetProperty(JZ_PROP_PACKAGE_CONTINUE, L"0");
        benchmark::DoNotOptimize(instance->Scan(items, 1));
        engine->ReleaseInstance(instance);
        instance->Release();
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
    }
    engine->Release();
  }
  UninitBase();
}
BENCHMARK(BM_LocalEngineScan)->Arg(kSmall)->Arg(kLarge);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
