// Handling a detected archive by the stand-in local engine, as a handling task calls it
// (borrow an instance, handle one path item, give it back), against the peer a user would
// reach for: `zip -d` of the infected members on a copy, then `sync` (handle_archive.h).
// Each run works on a fresh copy; the ratio handling / peer is reported as a counter, never
// asserted.
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/bags/common_bundle.h"
#include "direct_local_engine.h"
#include "fake_content.h"
#include "fake_scan_item.h"
#include "handle_archive.h"

namespace bench {
namespace {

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
  DirectLocalEngine local_engine;
  if (!local_engine.ready()) return state.SkipWithError("no local engine");
  IJzScanner* engine = local_engine.engine();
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
  race.Report(state);
}
BENCHMARK(BM_HandleArchiveAgainstZipDelete)->Apply(RaceRuns);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
