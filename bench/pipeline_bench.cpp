// The host's view of the scan pipeline: SyncScanMem per item at 4 KiB and 1 MiB, the
// MD5+SHA1 work on the same buffer alone, and ASyncScanMem throughput per worker count.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <condition_variable>
#include <mutex>

#include "bench_buffer.h"
#include "sdk_session.h"

namespace bench {
namespace {

// Only the local engine scans, so the figures compare with engine_direct_bench.
SdkSession::Overrides LocalOnly(int workers) {
  return {{"usecloudquery", "0"}, {"workerthread", std::to_string(workers)}};
}

void BM_SyncScanMem(benchmark::State& state) {
  const std::string buffer = CleanBuffer(static_cast<size_t>(state.range(0)));
  SdkSession session(LocalOnly(4));
  if (!session.ready()) return state.SkipWithError("Init failed");
  for (auto _ : state) {
    ScanResultRecord* record =
        Library().SyncScanMem(buffer.data(), static_cast<unsigned>(buffer.size()), nullptr);
    if (record == nullptr) return state.SkipWithError("no record");
    // The comparison needs a successful scan with both digests computed.
    const bool complete =
        record->errorCode == 0 && record->fileMd5 != nullptr && record->fileSha1 != nullptr;
    record->Free(record);
    if (!complete) return state.SkipWithError("scan failed or no hashes");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_SyncScanMem)->Arg(kSmall)->Arg(kLarge);

void Digest(const EVP_MD* type, const std::string& buffer) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(buffer.data(), buffer.size(), digest, &length, type, nullptr);
  benchmark::DoNotOptimize(digest);
}

// The MD5 and SHA1 the pipeline computes for every buffer, alone.
void BM_Md5Sha1(benchmark::State& state) {
  const std::string buffer = CleanBuffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    Digest(EVP_md5(), buffer);
    Digest(EVP_sha1(), buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_Md5Sha1)->Arg(kSmall)->Arg(kLarge);

// Counts the answers of one round of asynchronous requests.
class Answers {
 public:
  static void OnResult(ScanResultRecord* record, void* user) {
    if (record != nullptr) record->Free(record);
    auto* answers = static_cast<Answers*>(user);
    std::lock_guard<std::mutex> lock(answers->mutex_);
    if (++answers->count_ == answers->expected_) answers->done_.notify_one();
  }
  void Expect(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
    expected_ = count;
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return count_ == expected_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  int count_ = 0;
  int expected_ = 0;
};

// Rounds of 64 requests of 1 MiB with "workerthread" set to the argument.
void BM_ASyncScanMem(benchmark::State& state) {
  constexpr int kRound = 64;
  const std::string buffer = CleanBuffer(kLarge);
  SdkSession session(LocalOnly(static_cast<int>(state.range(0))));
  if (!session.ready()) return state.SkipWithError("Init failed");
  Answers answers;
  for (auto _ : state) {
    answers.Expect(kRound);
    for (int i = 0; i < kRound; ++i) {
      Library().ASyncScanMem(buffer.data(), static_cast<unsigned>(buffer.size()), nullptr,
                             &Answers::OnResult, &answers);
    }
    answers.Wait();
  }
  state.SetItemsProcessed(state.iterations() * kRound);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRound * buffer.size()));
}
BENCHMARK(BM_ASyncScanMem)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
