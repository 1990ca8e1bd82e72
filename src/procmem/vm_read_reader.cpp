#include "procmem/process_maps.h"
#include "procmem/process_readers.h"
#include "procmem/vm_read_process_stream.h"

#include <new>

bool ParseProcessMemoryByVmRead(uint64_t pid, ProcessStreamList& streams) {
  ProcessRegionList regions;
  ReadProcessMaps(pid, regions);
  streams.reserve(streams.size() + regions.size());
  const size_t before = streams.size();
  for (const ProcessRegion& region : regions) {
    auto* stream = new (std::nothrow) CVMReadProcessStream;
    if (stream == nullptr) continue;
    // Listed before it is named (the room is reserved), so that a name that cannot be
    // copied leaves no stream without an owner.
    streams.emplace_back(stream, region.fileBacked);
    stream->SetPid(static_cast<uint32_t>(pid));
    stream->SetRange(RegionStreamName(region), region.start, region.size);
  }
  return streams.size() > before;
}
