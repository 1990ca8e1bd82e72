// The ptrace reader's copies: rebuilt ELF images, their fall-back to the raw copy, and raw
// copies, over memory a buffer stands for and over a live target.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buffer_process_memory.h"
#include "crafted_elf.h"
#include "log_capture.h"
#include "procmem/process_readers.h"
#include "procmem/region_copy.h"
#include "procmem_probe.h"
#include "scratch_files.h"
#include "target_process.h"

namespace {

using procmem_test::BuildElf;
using procmem_test::ExpectedImage;
using procmem_test::kThreeLoadModuleSize;
using procmem_test::SegmentSpec;
using procmem_test::TableSpec;
using procmem_test::TargetProcess;
using procmem_test::ThreeLoadModule;
using testing_support::BufferProcessMemory;
using testing_support::LogCapture;

// Start address of the simulated region. It does not fit in 32 bits, while the p_vaddr values of
// most modules here start at 0 and so count from this address, for ELF32 too.
constexpr uint64_t kBase = 0x7f0000400000;

// Every byte of `stream`, read in pieces of `chunk`.
std::string StreamBytes(ITStream* stream, uint32_t chunk = 4096) {
  std::string bytes;
  std::string piece(chunk, '\0');
  // The offset advances by what was actually read, so short reads are fine: 6536 bytes in pieces
  // of 4096 arrive as 4096 and 2440. A read of 0 before the end stops the loop, which would
  // otherwise never finish.
  for (uint64_t offset = 0; offset < stream->GetSize();) {
    const uint32_t read = stream->ReadAt(offset, piece.data(), chunk);
    if (read == 0) break;
    bytes.append(piece, 0, read);
    offset += read;
  }
  return bytes;
}

ProcessRegion ModuleRegion(const std::string& bytes) {
  return ProcessRegion{"/lib/crafted module.so", true, kBase, bytes.size()};
}

// The stream made of the module `bytes` at kBase; its contents in `*contents`.
bool CopyOf(const std::string& bytes, std::string* contents, std::string* path = nullptr) {
  BufferProcessMemory memory(kBase, bytes);
  ITStream* stream = MakeRegionStream(memory, ModuleRegion(bytes));
  if (stream == nullptr) return false;
  *contents = StreamBytes(stream);
  // StreamBytes stops early when a read gives nothing, and this check turns such a short result
  // into a failure.
  EXPECT_EQ(contents->size(), stream->GetSize());
  if (path != nullptr) *path = stream->GetPath();
  stream->Release();
  return true;
}

TEST(RebuildElfImage, LaysTheLoadSegmentsEndToEndForBothClasses) {
  const std::vector<SegmentSpec> entries = ThreeLoadModule();
  const std::string elf64 = BuildElf<Elf64_Ehdr, Elf64_Phdr>(entries, kThreeLoadModuleSize);
  const std::string elf32 = BuildElf<Elf32_Ehdr, Elf32_Phdr>(entries, kThreeLoadModuleSize);
  std::string image;
  std::string path;
  ASSERT_TRUE(CopyOf(elf64, &image, &path));
  // The segments take 0x1000, 0x808 (0x803 rounded up) and 0x180 bytes, 0x1988 in all. The second
  // load entry keeps p_vaddr and p_paddr at 0x1000; the third gets p_vaddr 0x1000 + 0x803 = 0x1803
  // and p_paddr 0x1000 + 0x7F0 = 0x17F0, as the entries advance by unrounded sizes.
  EXPECT_EQ(image, (ExpectedImage<Elf64_Ehdr, Elf64_Phdr>(elf64, entries)));
  EXPECT_EQ(path, "/lib/crafted module.so");
  ASSERT_TRUE(CopyOf(elf32, &image));
  EXPECT_EQ(image, (ExpectedImage<Elf32_Ehdr, Elf32_Phdr>(elf32, entries)));
}

TEST(RebuildElfImage, ModuleWithoutLoadSegmentGivesAnEmptyStream) {
  const std::string elf = BuildElf<Elf64_Ehdr, Elf64_Phdr>(
      {{PT_NOTE, 0x100, 0x100, 0x10, 0x10}, {PT_DYNAMIC, 0x200, 0x200, 0x10, 0x10}}, 0x1000);
  // The string starts non-empty so that the comparison shows it was replaced. A sound table
  // without loads is not malformed, so the raw copy must not be used here.
  std::string image = "not empty";
  std::string path;
  ASSERT_TRUE(CopyOf(elf, &image, &path));
  EXPECT_EQ(image, "");
  EXPECT_EQ(path, "/lib/crafted module.so");
}

// `module` is called only when its case runs. The lambdas capture the test's locals by reference,
// so they must not outlive the test body.
struct MalformedCase {
  const char* what;
  std::function<std::string()> module;
};

TEST(RebuildElfImage, UntrustworthyModuleFallsBackToTheRawCopy) {
  const std::vector<SegmentSpec> entries = ThreeLoadModule();
  const size_t size = kThreeLoadModuleSize;
  const MalformedCase cases[] = {
      {"entry size below the class's",
       [&] {
         // TableSpec takes offset, entry size and entry count, where zero means the honest value.
         // An Elf64_Phdr needs 56 bytes, so 16 cannot hold one.
         return BuildElf<Elf64_Ehdr, Elf64_Phdr>(entries, size, TableSpec{0, 16, 0});
       }},
      {"table above the cap",
       [&] {
         // 65,535 entries of 56 bytes would take 3,669,960 bytes, far more than the module's
         // 12,288.
         return BuildElf<Elf64_Ehdr, Elf64_Phdr>(entries, size, TableSpec{0, 56, 0xFFFF});
       }},
      {"table outside the module",
       [&] {
         return BuildElf<Elf64_Ehdr, Elf64_Phdr>(entries, size, TableSpec{0x100000, 0, 0});
       }},
      {"table offset wrapping the address space",
       [&] {
         // The offset is 2^64 - 9, so adding even one entry's size wraps to a small number; a
         // check on the sum alone would accept it.
         return BuildElf<Elf64_Ehdr, Elf64_Phdr>(entries, size, TableSpec{~0ull - 8, 0, 0});
       }},
      {"huge p_memsz",
       [&] {
         return BuildElf<Elf64_Ehdr, Elf64_Phdr>(
             {{PT_LOAD, 0, 0, 0x1000, 0x1000}, {PT_LOAD, 0x1000, 0x1000, 0x10, 1ull << 40}}, size);
       }},
      {"p_memsz wrapping when rounded",
       [&] {
         // The size is 2^64 - 3. Adding 7 wraps to 4, which rounds down to 0, so the segment would
         // look empty if only the rounded size were checked.
         return BuildElf<Elf64_Ehdr, Elf64_Phdr>({{PT_LOAD, 0, 0, 0x10, ~0ull - 2}}, size);
       }},
      {"ELF32 p_memsz above the cap",
       [&] {
         // In 32-bit arithmetic 0xFFFFFFFF + 7 wraps to 6 and rounds to 0, so this is the ELF32
         // counterpart of the wrapping case.
         return BuildElf<Elf32_Ehdr, Elf32_Phdr>(
             {{PT_LOAD, 0, 0, 0x1000, 0x1000}, {PT_LOAD, 0x1000, 0, 0, 0xFFFFFFFF}}, size);
       }},
      {"segment outside the module",
       [&] {
         return BuildElf<Elf64_Ehdr, Elf64_Phdr>(
             {{PT_LOAD, 0, 0, 0x1000, 0x1000}, {PT_LOAD, 0x80000, 0x80000, 0x10, 0x10}}, size);
       }},
      {"own table outside the image (first segment not at the header)",
       [&] {
         // Absolute addresses: the image starts at kBase + 0x1000, whose bytes name no
         // table inside an image of 0x200 bytes.
         std::string bytes =
             BuildElf<Elf64_Ehdr, Elf64_Phdr>({{PT_LOAD, kBase + 0x1000, 0, 0x100, 0x100},
                                               {PT_LOAD, kBase + 0x2000, 0, 0x100, 0x100}},
                                              size);
         // The fill covers the whole first segment, 0x100 bytes, so the table offset read from the
         // image's own start is all ones.
         std::fill(bytes.begin() + 0x1000, bytes.begin() + 0x1100, '\xFF');
         return bytes;
       }},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.module();
    // The mark is taken after the module is built and before the copy, so log text from earlier
    // cases cannot satisfy the check below.
    const size_t mark = LogCapture::Text().size();
    std::string copy;
    ASSERT_TRUE(CopyOf(bytes, &copy));
    // The module's size, 0x3000, is a multiple of 8, so the raw copy loses nothing and must equal
    // the input in full.
    EXPECT_EQ(copy, bytes);
    EXPECT_FALSE(LogCapture::TextSince(mark).empty());
  }
}

TEST(MakeRawCopyStream, CutsTheCopyToAMultipleOfEight) {
  const std::string bytes = procmem_test::Pattern(0x1003);
  // Five extra bytes make 0x1008 readable, which is 0x1003 rounded up. The cut to 0x1000 therefore
  // follows from the region's size and not from a failed read.
  BufferProcessMemory memory(kBase, bytes + std::string(5, '\0'));
  ITStream* stream = MakeRawCopyStream(memory, ProcessRegion{"", false, kBase, bytes.size()});
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 0x1000u);
  EXPECT_EQ(StreamBytes(stream), bytes.substr(0, 0x1000));
  // A region without a path gets this fixed name.
  EXPECT_STREQ(stream->GetPath(), "mem_block");
  stream->Release();
}

TEST(MakeRawCopyStream, UnreadableRegionGetsNoStream) {
  // Only 0x100 of the region's 0x1000 bytes can be read. The result must be no stream at all, not
  // a shorter one.
  BufferProcessMemory memory(kBase, std::string(0x100, 'a'));
  const size_t mark = LogCapture::Text().size();
  EXPECT_EQ(MakeRawCopyStream(memory, ProcessRegion{"", false, kBase, 0x1000}), nullptr);
  EXPECT_TRUE(LogCapture::WaitFor(mark, "Read Block Size[0x1000],algnSize[0x1000]"));
}

TEST(ParseAllocMemory, RebuildsMappedModulesOfALiveTarget) {
  SKIP_UNLESS_PTRACE_ALLOWED();
  const std::vector<SegmentSpec> entries = ThreeLoadModule();
  const std::string elf64 = BuildElf<Elf64_Ehdr, Elf64_Phdr>(entries, kThreeLoadModuleSize);
  const std::string elf32 = BuildElf<Elf32_Ehdr, Elf32_Phdr>(entries, kThreeLoadModuleSize);
  procmem_test::ScratchFiles files;
  const std::string path64 = files.Write("module 64.so", elf64);
  const std::string path32 = files.Write("module 32.so", elf32);
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--map", path64}));
  TargetProcess target32;
  ASSERT_TRUE(target32.Start({"--map", path32}));

  auto image_of = [](pid_t pid, const std::string& path) {
    ProcessStreamList streams;
    EXPECT_TRUE(ParseAllocMemory(pid, streams));
    // The placeholder keeps a module that was never listed distinct from one with an empty image,
    // which is a valid result.
    std::string image = "(no stream)";
    for (auto& [stream, file_backed] : streams) {
      if (stream->GetPath() == path) {
        EXPECT_TRUE(file_backed);
        image = StreamBytes(stream);
      }
      // Every stream in the list is released, not just the one whose path matches.
      stream->Release();
    }
    return image;
  };
  EXPECT_EQ(image_of(target.pid(), path64),
            (ExpectedImage<Elf64_Ehdr, Elf64_Phdr>(elf64, entries)));
  EXPECT_EQ(image_of(target32.pid(), path32),
            (ExpectedImage<Elf32_Ehdr, Elf32_Phdr>(elf32, entries)));
}

}  // namespace
