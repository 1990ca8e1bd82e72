// Handling a detected archive as a host calls it, through libjzsdk.so of the SDK root: the
// archive scanned (SyncScanFileA), then SyncHandle of its record, timed; against `zip -d`
// of the infected members on a copy, then `sync` (handle_archive.h), in the same run. Only
// the local engine scans, and every infected member is reported, so that handling takes
// all ten. Each run works on a fresh copy; the handling time is the iteration's time, the
// scan's and the peer's are counters, and the ratio handling / peer is reported, never
// asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "handle_archive.h"
#include "sdk_session.h"

namespace bench {
namespace {

// The process-wide handling object, initialised after the scan engine of a session and
// released before it.
class HandlingObject {
 public:
  HandlingObject()
      : ready_(Library().GetInstance(&e2e::kHandleId) == 0 &&
               Library().Init(&e2e::kHandleId, nullptr) == 0) {}
  ~HandlingObject() { Library().Release(&e2e::kHandleId); }
  HandlingObject(const HandlingObject&) = delete;
  HandlingObject& operator=(const HandlingObject&) = delete;

  bool ready() const { return ready_; }

 private:
  bool ready_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SyncHandleAgainstZipDelete(benchmark::State& state) {
  HandleRace race;
  if (!race.ready()) return state.SkipWithError("archive not written");
  SdkSession session({{"usecloudquery", "0"}, {"package_found_virus_continue", "1"}});
  HandlingObject handling;
  if (!session.ready() || !handling.ready()) return state.SkipWithError("Init failed");
  double scan_total = 0;
  for (auto _ : state) {
    race.FreshCopy();
    const auto scan_start = std::chrono::steady_clock::now();
    ScanResultRecord* record = Library().SyncScanFileA(race.work().c_str(), nullptr);
    scan_total += SecondsSince(scan_start);
    if (record == nullptr || record->detected == 0) {
      if (record != nullptr) record->Free(record);
      state.SkipWithError("the archive was not detected");
      break;
    }
    const auto handle_start = std::chrono::steady_clock::now();
    Library().SyncHandle(record);
    const double handle_seconds = SecondsSince(handle_start);
    const long handled = record->handleStatus;
    record->Free(record);
    if (handled != JZ_STATUS_HANDLE_SUCCESS) {
      state.SkipWithError("the archive was not handled");
      break;
    }
    if (!race.Compare(state, handle_seconds)) break;
  }
  if (state.iterations() > 0) {
    state.counters["scan_seconds"] = scan_total / static_cast<double>(state.iterations());
  }
  race.Report(state);
}
BENCHMARK(BM_SyncHandleAgainstZipDelete)->Apply(RaceRuns);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
