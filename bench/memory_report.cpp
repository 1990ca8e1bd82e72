// The memory a host pays for libjzsdk.so, opened from the SDK root of JZSDK_BENCH_SDK_ROOT
// (default: this build's), in one run: VmHWM after the first Init, VmRSS after the first and
// the tenth Init/Release cycle with their ratio (what each cycle leaves behind), then VmHWM
// after 100,000 SyncScanMem of 4 KiB in one more session. Reported, never judged.
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_buffer.h"
#include "sdk_session.h"

namespace bench {
namespace {

constexpr int kCycles = 10;
constexpr int kScans = 100000;

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); 0 when it cannot be read.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return 0;
}

// `count` scans of 4 KiB; false at the first that fails or lacks a digest.
bool ScanBuffers(int count) {
  const std::string buffer = CleanBuffer(kSmall);
  for (int i = 0; i < count; ++i) {
    if (!SyncScanMemCompletes(buffer)) return false;
  }
  return true;
}

int Report() {
  std::printf("SDK root: %s\n", SdkRoot().c_str());
  long rss_first = 0;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    {
      SdkSession session(SdkSession::LocalOnly(4));
      if (!session.ready()) {
        std::fprintf(stderr, "Init failed in cycle %d\n", cycle);
        return 2;
      }
      if (cycle == 1) std::printf("VmHWM after Init: %ld kB\n", StatusKb("VmHWM"));
    }
    if (cycle == 1) rss_first = StatusKb("VmRSS");
  }
  const long rss_last = StatusKb("VmRSS");
  std::printf("VmRSS after Init/Release cycle 1: %ld kB\n", rss_first);
  std::printf("VmRSS after Init/Release cycle %d: %ld kB\n", kCycles, rss_last);
  std::printf("VmRSS cycle %d / cycle 1: %.3f (goal <= 1.05)\n", kCycles,
              rss_first > 0 ? static_cast<double>(rss_last) / rss_first : 0.0);

  SdkSession session(SdkSession::LocalOnly(4));
  if (!session.ready() || !ScanBuffers(kScans)) {
    std::fprintf(stderr, "the scan session failed\n");
    return 2;
  }
  std::printf("VmHWM after %d SyncScanMem of %zu B: %ld kB\n", kScans, kSmall, StatusKb("VmHWM"));
  return 0;
}

}  // namespace
}  // namespace bench

int main() { return bench::Report(); }
