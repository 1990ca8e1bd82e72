// Handling a detected archive by the stand-in local engine, as a handling task calls it
// (borrow an instance, handle one path item, give it back), against the peer a user would
// reach for: `zip -d` of the infected members on a copy, then `sync` (handle_archive.h).
// Each run works on a fresh copy; the ratio handling / peer is reported as a counter, never
// asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "base/bags/common_bundle.h"
#include "base/bags/xml_accessors.h"
#include "base/loader/bring_up.h"
#include "base/loader/module_object.h"
#include "base/system/os_calls.h"
#include "fake_content.h"
#include "fake_scan_item.h"
#include "handle_archive.h"
#include "jz_scanner.h"
#include "scan/profile/load_xml_root.h"

namespace bench {
namespace {

const std::string kSdkRoot = JZSDK_BENCH_SDK_ROOT;

std::string LibraryInSdkRoot() { return kSdkRoot + "libjzsdk.so"; }

// The private node of the local engine with the sample signatures.
_nrx_smart_ptr_t<INrxXmlNode> LocalEnginePrivateNode(const std::string& directory) {
  const std::string path = directory + "/profile.xml";
  std::ofstream(path) << "<profile><private signatures=\"signatures.txt\"/></profile>";
  _nrx_smart_ptr_t<INrxXmlNode> root =
      LoadXmlRoot(std::wstring(path.begin(), path.end()).c_str(), L"profile");
  return root ? SelectXmlNode(root, L"private") : _nrx_smart_ptr_t<INrxXmlNode>();
}

_nrx_smart_ptr_t<IJZScanItem> PathItem(const std::string& path) {
  _nrx_smart_ptr_t<IJzFileContent> content;
  MakeObject<engine_test::FakeContent>(
      content, JZ_CONTENT_PATH, std::wstring(path.begin(), path.end()), std::string(), nullptr);
  _nrx_smart_ptr_t<IJZScanItem> item;
  MakeObject<testing_support::CFakeScanItem>(item, std::move(content), MakeASBundle());
  return item;
}

void BM_HandleArchiveAgainstZipDelete(benchmark::State& state) {
  HandleRace race;
  if (!race.ready()) return state.SkipWithError("archive not written");
  Base::OsCalls().own_library_path = &LibraryInSdkRoot;
  if (InitBase() != 1) return state.SkipWithError("InitBase failed");
  {
    NrxBase::CModuleObject module(JZ_MODULE_SCAN_ENGINE_BASE);
    void* out = nullptr;
    _nrx_smart_ptr_t<INrxXmlNode> node = LocalEnginePrivateNode(race.directory());
    if (!module.IsValid() || module.CreateInstance(CLSID_JzLocalEngine, &out) != NRX_S_OK ||
        !node || static_cast<IJzScanner*>(out)->Init(node.Get()) != NRX_S_OK) {
      state.SkipWithError("no local engine");
    } else {
      IJzScanner* engine = static_cast<IJzScanner*>(out);
      for (auto _ : state) {
        race.FreshCopy();
        _nrx_smart_ptr_t<IJZScanItem> item = PathItem(race.work());
        IJZScanItem* items[] = {item.Get()};
        IScannerInstance* instance = nullptr;
        if (engine->AcquireInstance(&instance) != JZ_ACQUIRE_LENT) {
          state.SkipWithError("no instance lent");
          break;
        }
        const auto start = std::chrono::steady_clock::now();
        instance->SetProperty(JZ_PROP_PACKAGE_CONTINUE, L"1");
        instance->SetProperty(JZ_PROP_HANDLE_BY_PATH, L"1");
        const int32_t answer = instance->Handle(items, 1);
        const auto end = std::chrono::steady_clock::now();
        engine->ReleaseInstance(instance);
        instance->Release();
        if (answer != 1) {
          state.SkipWithError("the archive was not handled");
          break;
        }
        if (!race.Compare(state, std::chrono::duration<double>(end - start).count())) break;
      }
      engine->Release();
    }
  }
  UninitBase();
  race.Report(state);
}
BENCHMARK(BM_HandleArchiveAgainstZipDelete)->Apply(RaceRuns);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
