// The two process streams: their operations as one table, and their bytes against the
// target's memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "buffer_process_memory.h"
#include "log_capture.h"
#include "procmem/alloc_mem_process_stream.h"
#include "procmem/process_maps.h"
#include "procmem/process_parse.h"
#include "procmem/process_readers.h"
#include "procmem/region_copy.h"
#include "procmem/vm_read_process_stream.h"
#include "procmem_probe.h"
#include "target_process.h"

namespace {

using procmem_test::ReadProcMem;
using procmem_test::TargetProcess;
using testing_support::BufferProcessMemory;
using testing_support::LogCapture;

// Puts a copied and a live stream of process memory through the same operations, then compares the
// streams that the two readers produce with the target's memory byte for byte. A copy answers from
// bytes it holds until Close, whereas a live stream fetches them from the target at each read, so
// the target must still be running. Streams are reference counted, and the code that receives one
// has to release it. Tests that need tracing or process_vm_readv ask for it first and skip where
// it is refused.
constexpr IID kOtherIid{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// A copy stream of `size` pattern bytes, as the ptrace reader makes one.
ITStream* CopyStream(uint64_t size) {
  // This object ends when the function returns, so the stream can be read afterwards only because
  // it holds its own bytes.
  BufferProcessMemory memory(0x10000, std::string(size, 'c'));
  return MakeRawCopyStream(memory, ProcessRegion{"/copied", true, 0x10000, size});
}

// A live stream over the marker region of `target`.
ITStream* LiveStream(const TargetProcess& target) {
  auto* stream = new CVMReadProcessStream;
  stream->SetPid(static_cast<uint32_t>(target.pid()));
  stream->SetRange("/live", target.Mapping("marker").first, target.Mapping("marker").second);
  return stream;
}

// The operations both streams share, run on `stream` (of a size of a page, 4096 bytes).
void CheckStreamOperations(ITStream* stream, bool readable_after_close) {
  const uint64_t size = stream->GetSize();
  ASSERT_EQ(size, 4096u);
  uint64_t position = 77;
  // The last argument is the origin: 0 the start, 1 the current position, 2 the end. Here 4096 -
  // 4096 gives 0, and the 77 set before shows that the result was written. One byte further back
  // is refused below.
  EXPECT_TRUE(stream->Seek(-static_cast<int64_t>(size), &position, 2));
  EXPECT_EQ(position, 0u);
  EXPECT_TRUE(stream->Seek(10, nullptr, 0));
  EXPECT_FALSE(stream->Seek(-static_cast<int64_t>(size) - 1, &position, 2));
  EXPECT_EQ(position, 0u);  // untouched
  EXPECT_TRUE(stream->Seek(0, &position, 1));
  EXPECT_EQ(position, 10u);  // the refused seek kept the position
  EXPECT_TRUE(stream->Seek(-5, &position, 0));

  char buffer[16] = {};
  uint32_t count = 1234;
  // A read of no bytes succeeds without writing the count, so 1234 stays.
  EXPECT_TRUE(stream->Read(buffer, 0, &count));
  EXPECT_EQ(count, 1234u);
  EXPECT_FALSE(stream->Read(nullptr, 8, &count));
  // From 4096 - 4 = 4092 a read of 16 finds 4 bytes and leaves the position at 4096, where the
  // next read fails.
  EXPECT_TRUE(stream->Seek(size - 4, nullptr, 0));
  EXPECT_TRUE(stream->Read(buffer, 16, &count));
  EXPECT_EQ(count, 4u);                            // cut at the end
  EXPECT_FALSE(stream->Read(buffer, 16, &count));  // at the end
  EXPECT_EQ(stream->ReadAt(size, buffer, 16), 0u);
  EXPECT_EQ(stream->ReadAt(size + 100, buffer, 16), 0u);
  EXPECT_EQ(stream->ReadAt(0, buffer, 0x80000000u), 0u);  // negative as a signed length

  // Starts as neither null nor the stream, so that both a granted query and a refused one, which
  // must set null, are seen to write it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(stream->QueryInterface(IID_ITStream, &out), NRX_S_OK);
  EXPECT_EQ(out, static_cast<void*>(stream));
  EXPECT_EQ(stream->Release(), 1u);  // the reference the query added
  EXPECT_EQ(stream->QueryInterface(IID_IMyUnknown, &out), NRX_S_OK);
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(stream->QueryInterface(kOtherIid, &out), NRX_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(stream->QueryInterface(IID_ITStream, nullptr), NRX_E_INVALIDARG);

  // The text is passed as an address in an integer; a literal lasts for the whole run, so the
  // address stays good.
  tagST_PROPVARIANT value{kPropTypeText, reinterpret_cast<uint64_t>("text")};
  const auto id = static_cast<tagE_PROPERTY>(7);
  EXPECT_TRUE(stream->SetProperty(id, &value));
  tagST_PROPVARIANT got{};
  EXPECT_TRUE(stream->GetProperty(id, &got));
  EXPECT_STREQ(reinterpret_cast<const char*>(got.value), "text");
  stream->RemoveProperty(id);
  EXPECT_FALSE(stream->GetProperty(id, &got));

  EXPECT_EQ(stream->WriteAt(0, buffer, 4), 0u);
  EXPECT_FALSE(stream->SetSize(1));
  EXPECT_FALSE(stream->Open("/etc/hostname"));

  // Comes after the other reads because a copy has no bytes to give once closed. The size must
  // survive in both kinds.
  stream->Close();
  EXPECT_EQ(stream->GetSize(), size);
  EXPECT_EQ(stream->ReadAt(0, buffer, 8) != 0, readable_after_close);
  // Neither Close nor the refused queries changed the count, so it goes 2, 1, 0. The last Release
  // ends the stream, and the caller must not touch it again.
  EXPECT_EQ(stream->AddRef(), 2u);
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(stream->Release(), 0u);
}

TEST(ProcessStreams, CopyStreamAnswersTheStreamOperations) {
  CheckStreamOperations(CopyStream(4096), false);
}

TEST(ProcessStreams, LiveStreamAnswersTheStreamOperations) {
  // Has to stand in the test body: GTEST_SKIP returns only from the function it is in.
  SKIP_UNLESS_VM_READ_ALLOWED();
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  CheckStreamOperations(LiveStream(target), true);
}

// Every stream of a reader's list against /proc/PID/mem of the same range (raw copies and
// live windows; rebuilt modules are checked in the rebuild's tests).
void CheckReaderBytes(const std::function<bool(uint64_t, ProcessStreamList&)>& reader) {
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  ProcessRegionList regions;
  ReadProcessMaps(target.pid(), regions);
  ProcessStreamList streams;
  ASSERT_TRUE(reader(target.pid(), streams));
  bool marker_seen = false;
  for (auto& [stream, file_backed] : streams) {
    for (const ProcessRegion& region : regions) {
      // Streams are paired with regions by path and size. One that pairs with no region is
      // released without a comparison, so the marker flag is what shows that the loop compared
      // anything.
      if (RegionStreamName(region) != stream->GetPath() || region.size != stream->GetSize()) {
        continue;
      }
      EXPECT_EQ(file_backed, region.fileBacked);
      std::string bytes(stream->GetSize(), '\0');
      ASSERT_EQ(stream->ReadAt(0, bytes.data(), bytes.size()), bytes.size()) << region.name;
      EXPECT_EQ(bytes, ReadProcMem(target.pid(), region.start, region.size)) << region.name;
      if (region.start == target.Mapping("marker").first) {
        marker_seen = true;
        // The marker region has no name of its own; its stream goes by this one.
        EXPECT_STREQ(stream->GetPath(), "mem_block");
        EXPECT_NE(bytes.find(std::string("$EICAR-STANDARD-") + "ANTIVIRUS"), std::string::npos);
      }
      break;
    }
    stream->Release();
  }
  EXPECT_TRUE(marker_seen);
}

TEST(ProcessStreams, PtraceCopiesHoldTheTargetsBytes) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  // The target's memory is read again after the copy was made. The bytes can still agree because
  // the target has made the marker read-only and executable before it reports ready.
  CheckReaderBytes(ParseAllocMemory);
}

TEST(ProcessStreams, LiveStreamsHoldTheTargetsBytes) {
  SKIP_UNLESS_VM_READ_ALLOWED();
  CheckReaderBytes(ParseProcessMemoryByVmRead);
}

TEST(ProcessStreams, OptionChoosesTheReader) {
  SKIP_UNLESS_VM_READ_ALLOWED();
  SKIP_UNLESS_PTRACE_ALLOWED();
  ProcessParseOptions options;
  EXPECT_FALSE(SetProcessParseOption(&options, 0, nullptr));
  const char yes = 1;
  // This id is accepted but leaves the reader choice as it was.
  EXPECT_TRUE(SetProcessParseOption(&options, 5, &yes));
  EXPECT_FALSE(options.useProcessVmReadv);
  ASSERT_TRUE(IsProcessVmReadvAvailable());
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  struct Case {
    char use_process_vm_readv;
    bool live;  // a live stream stays readable after Close; a copy does not
  };
  // Both cases use the same options, so the second also shows that the flag can be switched back
  // off.
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.live ? "process_vm_readv" : "ptrace");
    EXPECT_TRUE(SetProcessParseOption(&options, 0, &c.use_process_vm_readv));
    EXPECT_EQ(options.useProcessVmReadv, c.live);
    ProcessStreamList streams;
    ASSERT_TRUE(ParseProcessStreams(options, target.pid(), streams));
    ITStream* first = streams.front().first;
    EXPECT_EQ(dynamic_cast<CVMReadProcessStream*>(first) != nullptr, c.live);
    EXPECT_EQ(dynamic_cast<CAllocMemProcessStream*>(first) != nullptr, !c.live);
    char byte = 0;
    first->Close();
    EXPECT_EQ(first->ReadAt(0, &byte, 1), c.live ? 1u : 0u);
    for (auto& entry : streams) entry.first->Release();
  }
}

TEST(ProcessStreams, LiveReadOfAHalfUnmappedWindowEndsInZeros) {
  SKIP_UNLESS_VM_READ_ALLOWED();
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--window"}));
  const auto [address, size] = target.Mapping("window");
  auto* stream = new CVMReadProcessStream;
  stream->SetPid(static_cast<uint32_t>(target.pid()));
  stream->SetRange("/window", address, size);
  // Filled with 0x55 so that the zeros expected in the second half must come from the read. With
  // pages of 4096 it asks for 8192 bytes, of which 4096 are mapped, and the full 8192 must be
  // reported.
  std::string bytes(size, '\x55');
  ASSERT_EQ(stream->ReadAt(0, bytes.data(), static_cast<uint32_t>(size)), size);
  for (size_t i = 0; i < size / 2; ++i) ASSERT_EQ(bytes[i], static_cast<char>(i * 7 + 3)) << i;
  EXPECT_EQ(bytes.substr(size / 2), std::string(size / 2, '\0'));
  stream->Release();
}

TEST(ProcessStreams, LiveReadOfAnEndedTargetFailsWithItsLine) {
  SKIP_UNLESS_VM_READ_ALLOWED();
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  ProcessStreamList streams;
  ASSERT_TRUE(ParseProcessMemoryByVmRead(target.pid(), streams));
  // Stopped after the parse, so the streams exist but their process does not.
  target.Stop();
  const size_t mark = LogCapture::Text().size();
  char buffer[64];
  for (auto& entry : streams) {
    EXPECT_EQ(entry.first->ReadAt(0, buffer, sizeof(buffer)), 0u);
    entry.first->Release();
  }
  // Error 3 is ESRCH on Linux, no such process. The count asks for one such line for each stream,
  // as each was read once.
  EXPECT_TRUE(LogCapture::WaitFor(mark, "vmread failed,errorcode[3]\t,baseaddr[0x",
                                  static_cast<int>(streams.size())));
}

}  // namespace
