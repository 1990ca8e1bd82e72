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

#include <cstdio>
#include <string>

#include "base/bags/common_bundle.h"
#include "bench_buffer.h"
#include "direct_local_engine.h"
#include "fake_content.h"
#include "fake_scan_item.h"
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
