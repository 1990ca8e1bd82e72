// ASyncScanMem throughput through libjzsdk.so at 4 KiB and 1 MiB with "workerthread" 1, 2, 4
// and 8, and for each size the summary ratio of 8 workers to 1 beside the machine's core count.
// The SDK root is JZSDK_BENCH_SDK_ROOT's (default: this build's).
#include <benchmark/benchmark.h>
#include <sched.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "bench_buffer.h"
#include "sdk_session.h"
#include "summary_reporter.h"

namespace bench {
namespace {

// Counts the answers of one round of asynchronous requests, and those that failed.
class Answers {
 public:
  static void OnResult(ScanResultRecord* record, void* user) {
    const bool failed = record == nullptr || record->errorCode != 0;
    if (record != nullptr) record->Free(record);
    auto* answers = static_cast<Answers*>(user);
    std::lock_guard<std::mutex> lock(answers->mutex_);
    if (failed) ++answers->failed_;
    if (++answers->count_ == answers->expected_) answers->done_.notify_one();
  }
  void Expect(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
    expected_ = count;
  }
  // Waits for the round; true when every answer was a successful scan.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return count_ == expected_; });
    return failed_ == 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  int count_ = 0;
  int expected_ = 0;
  int failed_ = 0;
};

// Requests per round: enough for every worker to stay busy until the round's last answers.
int RoundFor(size_t size) { return size == kSmall ? 1024 : 64; }

// Rounds of requests of the first argument's size with "workerthread" the second.
void BM_ASyncScanMem(benchmark::State& state) {
  const std::string buffer = CleanBuffer(static_cast<size_t>(state.range(0)));
  const int round = RoundFor(buffer.size());
  SdkSession session(SdkSession::LocalOnly(static_cast<int>(state.range(1))));
  if (!session.ready()) return state.SkipWithError("Init failed");
  Answers answers;
  for (auto _ : state) {
    answers.Expect(round);
    for (int i = 0; i < round; ++i) {
      Library().ASyncScanMem(buffer.data(), static_cast<unsigned>(buffer.size()), nullptr,
                             &Answers::OnResult, &answers);
    }
    if (!answers.Wait()) return state.SkipWithError("a scan failed");
  }
  state.SetItemsProcessed(state.iterations() * round);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * round * buffer.size()));
}
BENCHMARK(BM_ASyncScanMem)
    ->Apply([](benchmark::internal::Benchmark* runs) {
      for (const int64_t size : {kSmall, kLarge}) {
        for (const int64_t workers : {1, 2, 4, 8}) runs->Args({size, workers});
      }
    })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The cores this process may run on, as nproc counts them.
int UsableCores() {
  cpu_set_t cores;
  return sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
}

void PrintSummary(const SummaryReporter& reporter) {
  std::printf("SDK root: %s\nnproc: %d\n", SdkRoot().c_str(), UsableCores());
  const auto ratio = [&reporter](size_t size, const char* goal) {
    const auto seconds = [&reporter, size](int workers) {
      return reporter.Seconds("BM_ASyncScanMem/" + std::to_string(size) + "/" +
                              std::to_string(workers) + "/real_time");
    };
    // The same requests per iteration: throughput with 8 over 1 is time with 1 over 8.
    PrintRatio("ASyncScanMem " + std::to_string(size) + " B, throughput 8 workers / 1", seconds(1),
               seconds(8), goal);
  };
  ratio(kSmall, ">= 6 with 8 cores or more");
  ratio(kLarge, "none, reported");
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, &bench::PrintSummary); }
