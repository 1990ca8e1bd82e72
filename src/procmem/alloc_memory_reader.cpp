/*
 * Turns the executable regions of a process into streams. The region list is read first; then one
 * callable attaches, waits for the stop and makes the streams while the session holds the target.
 */
#include "base/logging/logger.h"
#include "procmem/process_maps.h"
#include "procmem/process_readers.h"
#include "procmem/ptrace_memory.h"
#include "procmem/ptrace_session.h"
#include "procmem/region_copy.h"
#include "procmem/tracer_thread.h"

bool ParseAllocMemory(uint64_t pid, ProcessStreamList& streams) {
  ProcessRegionList regions;
  ReadProcessMaps(pid, regions);
  if (regions.empty()) {
    CLogStream<LOG_ERROR>() << L"pid [" << pid << L"] No Infomation found" << L"\n";
    return false;
  }
  streams.reserve(streams.size() + regions.size());
  // Streams already in the list do not count: success means this call added at least one.
  const size_t before = streams.size();
  // Linux accepts ptrace requests only from the thread that attached, so all of them stay inside
  // this callable.
  return RunOnTracerThread(static_cast<pid_t>(pid), [&] {
    // Detaches on every way out once attached.
    CPtraceSession session(static_cast<pid_t>(pid));
    if (!session.Attach()) return false;
    if (!session.WaitForStop()) {
      CLogStream<LOG_ERROR>() << L"there was an error waiting for the pid[" << pid << L"] to stop."
                              << L"\n";
      return false;
    }
    CPtraceMemory memory(static_cast<pid_t>(pid));
    for (const ProcessRegion& region : regions) {
      // A region that yields no stream is skipped and the rest are still tried.
      if (ITStream* stream = MakeRegionStream(memory, region)) {
        streams.emplace_back(stream, region.fileBacked);
      }
    }
    return streams.size() > before;
  });
}
