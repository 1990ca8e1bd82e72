// Process memory: the process_vm_readv streams against pread of /proc/PID/mem over the
// same ranges in the same chunks, and the ptrace copy (its stopped time and the scanner's
// peak memory) against reading the same bytes from /proc/PID/mem. The target maps the
// benchmark's size of executable memory beside its own modules.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "procmem/process_maps.h"
#include "procmem/process_readers.h"
#include "target_process.h"

namespace {

constexpr uint32_t kChunk = 1 << 20;

// A target with `mebibytes` MiB of executable memory, started once per size.
procmem_test::TargetProcess& TargetWith(int64_t mebibytes) {
  static std::map<int64_t, std::unique_ptr<procmem_test::TargetProcess>> targets;
  auto& target = targets[mebibytes];
  if (!target) {
    target = std::make_unique<procmem_test::TargetProcess>();
    if (!target->Start({"--exec-mib", std::to_string(mebibytes)})) target->Stop();
  }
  return *target;
}

uint64_t ExecutableBytes(pid_t pid) {
  ProcessRegionList regions;
  ReadProcessMaps(pid, regions);
  uint64_t total = 0;
  for (const ProcessRegion& region : regions) total += region.size;
  return total;
}

void BM_VmReadStreams(benchmark::State& state) {
  procmem_test::TargetProcess& target = TargetWith(state.range(0));
  std::vector<char> buffer(kChunk);
  uint64_t bytes = 0;
  for (auto _ : state) {
    ProcessStreamList streams;
    if (!ParseProcessMemoryByVmRead(target.pid(), streams))
      return state.SkipWithError("no streams");
    for (auto& [stream, file_backed] : streams) {
      for (uint64_t offset = 0; offset < stream->GetSize(); offset += kChunk) {
        bytes += stream->ReadAt(offset, buffer.data(), kChunk);
      }
      stream->Release();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_ProcMemPread(benchmark::State& state) {
  procmem_test::TargetProcess& target = TargetWith(state.range(0));
  std::vector<char> buffer(kChunk);
  uint64_t bytes = 0;
  for (auto _ : state) {
    ProcessRegionList regions;
    ReadProcessMaps(target.pid(), regions);
    const int fd = open(("/proc/" + std::to_string(target.pid()) + "/mem").c_str(), O_RDONLY);
    if (fd < 0) return state.SkipWithError("/proc/PID/mem refused");
    for (const ProcessRegion& region : regions) {
      for (uint64_t offset = 0; offset < region.size; offset += kChunk) {
        const uint64_t length = std::min<uint64_t>(kChunk, region.size - offset);
        const ssize_t read =
            pread(fd, buffer.data(), length, static_cast<off_t>(region.start + offset));
        bytes += read > 0 ? static_cast<uint64_t>(read) : 0;
      }
    }
    close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

long PeakRssKib() {
  struct rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The whole ptrace parse: the target is stopped from the attach to the detach, so the
// wall time per iteration is the "parse spen" figure.
void BM_PtraceCopy(benchmark::State& state) {
  procmem_test::TargetProcess& target = TargetWith(state.range(0));
  if (target.pid() == 0) return state.SkipWithError("the target did not start");
  const uint64_t copied = ExecutableBytes(target.pid());
  double stopped_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ProcessStreamList streams;
    if (!ParseAllocMemory(target.pid(), streams)) return state.SkipWithError("parse failed");
    stopped_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto& entry : streams) entry.first->Release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * copied));
  state.counters["stopped_ms"] = stopped_ms / static_cast<double>(state.iterations());
  state.counters["ms_per_MiB"] = stopped_ms / static_cast<double>(state.iterations()) /
                                 (static_cast<double>(copied) / (1 << 20));
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKib()) / 1024;
}

BENCHMARK(BM_VmReadStreams)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcMemPread)->Arg(64)->Unit(benchmark::kMillisecond);
// In ascending size, so that each peak memory figure is that of its own size or below.
BENCHMARK(BM_PtraceCopy)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProcMemPread)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
