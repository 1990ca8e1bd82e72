// The file stream over the stand-in file object of "module.base": its read cache, its
// position, writes, size changes, removal, renaming, properties and interface answers.
#include "base/streams/stream_by_bapi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base_library_suite.h"
#include "standin_access.h"

namespace {

using testing_support::StandIn;
using Bytes = std::vector<uint8_t>;

// The tests open streams over real files and compare their answers with what plain POSIX calls
// find at the same path. The files are filled from Pattern, so the byte expected at an offset can
// be computed without reading the file. Many cases change the file behind the stream's back: an
// old byte in the answer then comes from the stream's cache and a new one from the file. The
// position, the size and untouched out-parameters are checked along with the bytes. Each test
// works in a directory of its own, which TearDown removes.
constexpr uint64_t kMiB = 1024 * 1024;
// Length cached by a stream opened with the large flag, in pages of 4096 bytes. The small cache
// covers 4096 bytes in pages of 1024.
constexpr uint64_t kLargeWindow = 32 * kMiB;

// Content that differs from page to page and from byte to byte.
uint8_t Pattern(uint64_t index) {
  // Mixing in the higher bytes makes pages differ: index 0 gives 0, 1024 gives 4 and 65536 gives
  // 3. A page answered from the wrong place is therefore noticed.
  return static_cast<uint8_t>(index ^ (index >> 8) ^ ((index >> 16) * 3));
}
Bytes PatternBytes(uint64_t offset, size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = Pattern(offset + i);
  return bytes;
}

void PutBytes(const std::string& path, uint64_t offset, const Bytes& bytes) {
  // Without O_TRUNC the rest of an existing file stays as it is, which the tests need to change
  // parts of it. Writing behind the end leaves a hole that reads as zeros.
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(descriptor, 0) << path;
  ASSERT_EQ(pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  close(descriptor);
}
// The file's bytes as they are on disk: the oracle of every read.
Bytes FileBytes(const std::string& path, uint64_t offset, size_t count) {
  Bytes bytes(count);
  int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return {};
  ssize_t got = pread(descriptor, bytes.data(), count, static_cast<off_t>(offset));
  close(descriptor);
  // Near the end of the file pread gives fewer bytes than asked for, and the answer is cut to
  // those.
  bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return bytes;
}
uint64_t FileSize(const std::string& path) {
  struct stat status {};
  // A missing file gives UINT64_MAX, so it cannot be taken for an empty one.
  return stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : UINT64_MAX;
}
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Right for ASCII only, since each byte becomes one wide character.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The count can be seen only through Release, which answers what is left, so one reference is
// taken first. The result means something only while no other thread takes or returns references.
uint32_t CountOf(ITStream* stream) {
  stream->AddRef();
  return stream->Release();
}
uint64_t PositionOf(ITStream* stream) {
  uint64_t position = 0;
  // A move by 0 from the current position changes nothing and reports where the stream stands.
  stream->Seek(0, &position, 1);
  return position;
}
// This also moves the stream's position when bytes are read, so PositionOf afterwards answers the
// end of the read.
Bytes ReadAt(ITStream* stream, uint64_t offset, uint32_t length, uint32_t* count) {
  Bytes buffer(length);
  *count = stream->ReadAt(offset, buffer.data(), length);
  buffer.resize(*count);
  return buffer;
}

// Names each instance of a parameterised test after its case.
struct CaseName {
  // GoogleTest accepts only letters, digits and underscores in these names and wants them unique
  // within a suite; the name fields have to keep to that.
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

class FileStreamTest : public testing_support::BaseLibrarySuite {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/jzsdk-stream-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed removal cannot break the
    // teardown.
    std::filesystem::remove_all(dir_, ignored);
  }

  // A file of `size` bytes of the pattern in the test's directory.
  std::string MakeFile(const std::string& name, uint64_t size) {
    std::string path = dir_ + "/" + name;
    // Size 0 still makes a file: O_CREAT creates it, and writing no bytes answers 0 as expected.
    PutBytes(path, 0, PatternBytes(0, size));
    return path;
  }
  // A failed open gives an empty pointer, so the tests check the result before they use it.
  static std::shared_ptr<ITStream> Open(const std::string& path, bool large) {
    return CStreamByBapi::Create(Wide(path).c_str(), large);
  }

  std::string dir_;
};

// ---- The cache window ----

struct Geometry {
  const char* name;
  uint64_t size;
  bool large;
  bool sparse;  // a sparse file with the pattern around the window's end and the file's end
};
// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const Geometry& c, std::ostream* os) { *os << c.name; }

class CacheWindowTest : public FileStreamTest, public ::testing::WithParamInterface<Geometry> {
 protected:
  std::string MakeGeometryFile() {
    const Geometry& g = GetParam();
    if (!g.sparse) return MakeFile("data.bin", g.size);
    std::string path = dir_ + "/sparse.bin";
    PutBytes(path, 0, PatternBytes(0, 8192));
    // Covers three pages before and three behind the window's end. What lies between the written
    // parts is a hole, so a 33 MiB file costs little to make.
    PutBytes(path, kLargeWindow - 3 * 4096, PatternBytes(kLargeWindow - 3 * 4096, 6 * 4096));
    PutBytes(path, g.size - 8192, PatternBytes(g.size - 8192, 8192));
    return path;
  }

  // Offsets at, before and behind each page boundary up to a page behind the end of the
  // file (for the sparse file: around its start, the window's end and its end), and a few
  // reads inside pages.
  std::vector<uint64_t> Offsets() const {
    const Geometry& g = GetParam();
    const uint64_t page = g.large ? 4096 : 1024;
    std::vector<uint64_t> boundaries;
    if (g.sparse) {
      for (uint64_t k : {0u, 1u, 2u}) boundaries.push_back(k * page);
      // A negative k wraps when it is multiplied by the unsigned page, and the addition wraps
      // back, so k = -2 gives two pages before the window's end.
      for (int k = -2; k <= 2; ++k) boundaries.push_back(kLargeWindow + k * page);
      for (uint64_t back : {page, uint64_t{0}}) boundaries.push_back(g.size - back);
    } else {
      // Runs to one page behind the end: 10000 bytes in pages of 4096 give 0, 4096, 8192 and
      // 12288.
      for (uint64_t b = 0; b <= g.size + page; b += page) boundaries.push_back(b);
    }
    std::vector<uint64_t> offsets = {2900, 4000, 5000};
    // For the boundary 0 the offset before it would wrap to UINT64_MAX; the condition drops just
    // that one.
    for (uint64_t b : boundaries)
      for (uint64_t o : {b - 1, b, b + 1})
        if (b != 0 || o != b - 1) offsets.push_back(o);
    return offsets;
  }
  std::vector<uint32_t> Lengths() const {
    const uint32_t page = GetParam().large ? 4096 : 1024;
    // Reads within a page, of exactly one page, one byte over and across several; 10000 bytes are
    // more than the whole small window.
    return {1, 200, 500, page - 1, page, page + 1, 3 * page, 10000};
  }
};

// Every read answers the file's bytes, clipped at its size, from a fresh stream and from
// one stream whose cache fills up over the reads; the position lands behind them.
TEST_P(CacheWindowTest, EveryReadAnswersTheFilesBytes) {
  const Geometry& g = GetParam();
  const std::string path = MakeGeometryFile();
  // Kept through both loops, so its reads meet a mix of pages already loaded and pages still
  // missing, while each fresh stream starts with an empty cache.
  std::shared_ptr<ITStream> shared = Open(path, g.large);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->GetSize(), g.size);
  for (uint64_t offset : Offsets()) {
    for (uint32_t length : Lengths()) {
      SCOPED_TRACE(::testing::Message() << "offset " << offset << " length " << length);
      // The offset is compared first because size - offset would wrap behind the end. With 3000
      // bytes, a read of 200 at 2900 expects 100.
      const uint32_t expected =
          offset >= g.size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(length, g.size - offset));
      const Bytes oracle = FileBytes(path, offset, expected);
      std::shared_ptr<ITStream> fresh = Open(path, g.large);
      ASSERT_TRUE(fresh);
      for (ITStream* stream : {fresh.get(), shared.get()}) {
        const uint64_t before = PositionOf(stream);
        uint32_t count = 0;
        Bytes got = ReadAt(stream, offset, length, &count);
        EXPECT_EQ(count, expected);
        EXPECT_TRUE(got == oracle);
        // A read that answers no bytes must leave the position alone, also when its offset lies
        // behind the end.
        EXPECT_EQ(PositionOf(stream), expected == 0 ? before : offset + expected);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, CacheWindowTest,
                         ::testing::Values(Geometry{"empty_small", 0, false, false},
                                           Geometry{"empty_large", 0, true, false},
                                           Geometry{"bytes3000_small", 3000, false, false},
                                           Geometry{"bytes3000_large", 3000, true, false},
                                           Geometry{"bytes10000_small", 10000, false, false},
                                           Geometry{"bytes10000_large", 10000, true, false},
                                           Geometry{"sparse33MiB_large", 33 * kMiB, true, true}),
                         CaseName());

// Only the window is cached: 4096 bytes with the small cache, 32 MiB with the large one.
// Bytes read once and changed behind the stream's back show which reads the cache served.
TEST_F(FileStreamTest, OnlyTheWindowIsServedFromTheCache) {
  const std::string path = MakeFile("a.bin", 10000);
  std::shared_ptr<ITStream> small = Open(path, false);
  std::shared_ptr<ITStream> large = Open(path, true);
  ASSERT_TRUE(small && large);
  uint32_t count = 0;
  // Reads the whole file once, so each stream has loaded what its cache can hold before the bytes
  // on disk change.
  for (ITStream* stream : {small.get(), large.get()}) ReadAt(stream, 0, 10000, &count);
  PutBytes(path, 0, Bytes(10000, 'Z'));
  const Bytes original = PatternBytes(0, 10000);
  // 4095 is the last byte in the small window and 4096 the first behind it. The pattern has 0x00,
  // 0xF0, 0x10 and 0x0B at these offsets, never 'Z', so old and new bytes cannot be confused.
  for (uint64_t offset : {0, 4095, 4096, 9000}) {
    SCOPED_TRACE(::testing::Message() << "offset " << offset);
    const Bytes changed(1, 'Z');
    const Bytes cached(1, original[offset]);
    EXPECT_TRUE(ReadAt(small.get(), offset, 1, &count) == (offset < 4096 ? cached : changed));
    EXPECT_TRUE(ReadAt(large.get(), offset, 1, &count) == cached);
  }
}

TEST_F(FileStreamTest, LengthsOfZeroAndOfTwoPow31OrMoreReadNothing) {
  std::shared_ptr<ITStream> stream = Open(MakeFile("a.bin", 3000), false);
  ASSERT_TRUE(stream);
  Bytes buffer(16);
  // 0x80000000 is the first length that does not fit a signed 32-bit integer. The buffer holds 16
  // bytes, so these lengths must be refused before anything is copied.
  for (uint32_t length : {0u, 0x80000000u, 0xFFFFFFFFu})
    EXPECT_EQ(stream->ReadAt(0, buffer.data(), length), 0u) << length;
  EXPECT_EQ(stream->ReadAt(0, nullptr, 10), 0u);
  EXPECT_EQ(PositionOf(stream.get()), 0u);
}

// The file shrinks after the stream read its size: a read answers the bytes the file
// really gave and never cache bytes it did not fill; a short page is loaded again later.
struct ShortCase {
  const char* name;
  uint64_t shrink_to;
  uint64_t offset;
  uint32_t length;
  // The bytes still left behind the offset, at most length: a file cut to 2500 leaves 2500 - 2048
  // = 452 in the first case.
  uint32_t expected;
};
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class ShortReadTest : public FileStreamTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortReadTest, AnswersTheBytesReallyRead) {
  const ShortCase& c = GetParam();
  const std::string path = MakeFile("a.bin", 10000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  // Cuts the file by its path while the stream has it open, after the stream learned the size of
  // 10000.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.shrink_to)), 0);
  uint32_t count = 0;
  Bytes got = ReadAt(stream.get(), c.offset, c.length, &count);
  EXPECT_EQ(count, c.expected);
  EXPECT_TRUE(got == PatternBytes(c.offset, c.expected));
  EXPECT_EQ(PositionOf(stream.get()), c.expected == 0 ? 0 : c.offset + c.expected);

  // With the lost bytes back, the same read has to answer in full: inside_a_page now gives 1024
  // bytes instead of 452. A page that was filled only in part must therefore not have been marked
  // as loaded.
  PutBytes(path, 0, PatternBytes(0, 10000));
  got = ReadAt(stream.get(), c.offset, c.length, &count);
  EXPECT_EQ(count, std::min<uint64_t>(c.length, 10000 - c.offset));
  EXPECT_TRUE(got == PatternBytes(c.offset, count));
}

// across_the_window_end asks for 4000 to 5999. The first 96 bytes lie in the window of 4096, the
// rest behind it, and the file ends at 5000, so 1000 bytes come back from both sources together.
INSTANTIATE_TEST_SUITE_P(ShrunkFiles, ShortReadTest,
                         ::testing::Values(ShortCase{"inside_a_page", 2500, 2048, 1024, 452},
                                           ShortCase{"over_several_pages", 2500, 0, 4096, 2500},
                                           ShortCase{"page_gone", 2000, 2048, 1024, 0},
                                           ShortCase{"across_the_window_end", 5000, 4000, 2000,
                                                     1000},
                                           ShortCase{"behind_the_window", 5000, 4990, 100, 10},
                                           ShortCase{"emptied", 0, 0, 10, 0}),
                         CaseName());

TEST_F(FileStreamTest, EmptyFileOpensAndReadsNothing) {
  std::shared_ptr<ITStream> stream = Open(MakeFile("empty.bin", 0), false);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->GetSize(), 0u);
  uint8_t byte = 0;
  uint32_t read = 7;
  EXPECT_EQ(stream->ReadAt(0, &byte, 1), 0u);
  // Read answers false at the end of the file and leaves the count alone, so the 7 has to survive.
  EXPECT_FALSE(stream->Read(&byte, 1, &read));
  EXPECT_EQ(read, 7u);
}

TEST_F(FileStreamTest, ClosedStreamReadsNothingAndKeepsPathAndSize) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  uint32_t count = 0;
  ReadAt(stream.get(), 0, 100, &count);
  stream->Close();
  // The same range was loaded just before the close, so 0 shows that a closed stream does not
  // answer from its cache either. After Delete the loaded pages do stay readable.
  ReadAt(stream.get(), 0, 100, &count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stream->GetSize(), 3000u);
  EXPECT_STREQ(stream->GetPath(), path.c_str());
}

// ---- Creation ----

class StreamCreationTest : public FileStreamTest {
 protected:
  void TearDown() override {
    // A test that stops at an ASSERT could otherwise leave the pool failing for the tests after
    // it.
    fail_at_(0);
    FileStreamTest::TearDown();
  }
  // Has to be declared before the two function pointers: members are initialised in this order,
  // and both look their symbol up through it.
  StandIn module_base_{"modules/libmodule_base.so"};
  long (*outstanding_)() = module_base_.Symbol<long (*)()>("NrxStandInPoolOutstanding");
  // The tests pass 1 to make the next stream's pool request fail and 0 to switch that off.
  void (*fail_at_)(long) = module_base_.Symbol<void (*)(long)>("NrxStandInPoolFailAt");
};

TEST_F(StreamCreationTest, StreamReturnsItsPageMapToThePool) {
  ASSERT_NE(outstanding_, nullptr);
  // Other blocks may already be out, so only the difference from this number is compared.
  const long baseline = outstanding_();
  {
    std::shared_ptr<ITStream> stream = Open(MakeFile("a.bin", 3000), true);
    ASSERT_TRUE(stream);
    EXPECT_EQ(CountOf(stream.get()), 1u);
    // An open stream holds exactly one block of the pool, its page map, and gives it back when the
    // last pointer goes at the end of this block.
    EXPECT_EQ(outstanding_(), baseline + 1);
  }
  EXPECT_EQ(outstanding_(), baseline);
}

TEST_F(StreamCreationTest, UnopenablePathGivesAnEmptyPointerAndLeaksNothing) {
  ASSERT_NE(outstanding_, nullptr);
  const long baseline = outstanding_();
  EXPECT_FALSE(Open(dir_ + "/missing.bin", false));
  EXPECT_FALSE(CStreamByBapi::Create(nullptr, false));
  EXPECT_FALSE(CStreamByBapi::Create(L"", true));
  EXPECT_EQ(outstanding_(), baseline);
}

TEST_F(StreamCreationTest, NoPageMapFromThePoolGivesAnEmptyPointer) {
  ASSERT_NE(fail_at_, nullptr);
  const std::string path = MakeFile("a.bin", 3000);
  // Armed after the file was made, so the pool is the one reason for the failure. The same path
  // opens again once the failure is switched off.
  fail_at_(1);
  EXPECT_FALSE(Open(path, false));
  fail_at_(0);
  EXPECT_TRUE(Open(path, false));
}

// ---- Position, reads and writes ----

struct SeekCase {
  const char* name;
  uint64_t size;
  int64_t start;
  int64_t offset;
  int32_t whence;
  bool answer;
  // Where the stream has to stand afterwards, also when the seek is refused.
  uint64_t position;
};
void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class SeekTest : public FileStreamTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekTest, MovesThePositionByItsRules) {
  const SeekCase& c = GetParam();
  std::shared_ptr<ITStream> stream = Open(MakeFile("a.bin", c.size), false);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->Seek(c.start, nullptr, 0));
  uint64_t reported = 12345;
  EXPECT_EQ(stream->Seek(c.offset, &reported, c.whence), c.answer);
  // A refused seek must not write its out-parameter, so the 12345 has to remain.
  EXPECT_EQ(reported, c.answer ? c.position : 12345u);
  EXPECT_EQ(PositionOf(stream.get()), c.position);
  uint8_t byte = 0;
  // One byte can be read only while the position lies before the end, so a seek may go behind the
  // end but the next read fails.
  EXPECT_EQ(stream->Read(&byte, 1, nullptr), c.position < c.size);
}

// Counting from the end, going before byte 0 is refused: 3000 - 3001 leaves the position at 100.
// Counting from the current position it is not: 0 - 10 wraps to UINT64_MAX - 9 and answers true.
// INT64_MIN is there because it has no positive counterpart to compare with the size. An unknown
// whence answers true and moves nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, SeekTest,
    ::testing::Values(SeekCase{"end_minus_one_of_empty", 0, 0, -1, 2, false, 0},
                      SeekCase{"end_minus_size", 3000, 100, -3000, 2, true, 0},
                      SeekCase{"end_minus_more_than_size", 3000, 100, -3001, 2, false, 100},
                      SeekCase{"end_minus_most", 3000, 100, INT64_MIN, 2, false, 100},
                      SeekCase{"end_minus_one", 3000, 0, -1, 2, true, 2999},
                      SeekCase{"behind_the_end", 3000, 0, 5, 2, true, 3005},
                      SeekCase{"current_back_past_start", 3000, 0, -10, 1, true, UINT64_MAX - 9},
                      SeekCase{"current_forward", 3000, 100, 50, 1, true, 150},
                      SeekCase{"from_start", 3000, 100, 7, 0, true, 7},
                      SeekCase{"unknown_whence_3", 3000, 100, 7, 3, true, 100},
                      SeekCase{"unknown_whence_negative", 3000, 100, 7, -1, true, 100}),
    CaseName());

TEST_F(FileStreamTest, ReadGoesOnFromThePositionUntilTheEnd) {
  std::shared_ptr<ITStream> stream = Open(MakeFile("a.bin", 3000), false);
  ASSERT_TRUE(stream);
  Bytes buffer(1200);
  uint32_t read = 0;
  for (uint64_t offset : {0, 1200}) {
    ASSERT_TRUE(stream->Read(buffer.data(), 1200, &read));
    EXPECT_EQ(read, 1200u);
    EXPECT_TRUE(buffer == PatternBytes(offset, 1200));
  }
  // Only 600 of the 3000 bytes are left, and the read takes them and still answers true. Without a
  // count pointer the position shows how far it came.
  ASSERT_TRUE(stream->Read(buffer.data(), 1200, nullptr));
  EXPECT_EQ(PositionOf(stream.get()), 3000u);
  read = 99;
  EXPECT_FALSE(stream->Read(buffer.data(), 1200, &read));
  // Reading 0 bytes succeeds even at the end, while a null buffer fails; none of these three calls
  // may write the count.
  EXPECT_TRUE(stream->Read(buffer.data(), 0, &read));
  EXPECT_FALSE(stream->Read(nullptr, 10, &read));
  EXPECT_EQ(read, 99u);
}

TEST_F(FileStreamTest, WriteGoesToThePosition) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
  uint32_t written = 77;
  EXPECT_FALSE(stream->Write(hello.data(), 5, &written));  // opened for reading only
  EXPECT_EQ(written, 77u);

  // Create opens the file for reading, so writes work only after this call.
  ASSERT_TRUE(stream->ReopenWrite());
  ASSERT_TRUE(stream->Seek(100, nullptr, 0));
  ASSERT_TRUE(stream->Write(hello.data(), 5, &written));
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(PositionOf(stream.get()), 105u);
  EXPECT_TRUE(FileBytes(path, 100, 5) == hello);
  written = 77;
  // As with Read, a length of 0 succeeds without writing the count and a null buffer is refused.
  EXPECT_TRUE(stream->Write(hello.data(), 0, &written));
  EXPECT_FALSE(stream->Write(nullptr, 5, &written));
  EXPECT_EQ(written, 77u);
}

// A write into the window forgets exactly the cached pages it covers: those are read from
// the file again, the others still answer the bytes cached before the file changed.
struct WriteCase {
  const char* name;
  uint64_t offset;
  uint32_t length;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteAtTest : public FileStreamTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteAtTest, ReloadsOnlyThePagesItCovers) {
  const WriteCase& c = GetParam();
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  uint32_t count = 0;
  ReadAt(stream.get(), 0, 3000, &count);  // every page cached
  PutBytes(path, 0, Bytes(3000, 'Z'));    // changed behind the stream's back
  ASSERT_TRUE(stream->ReopenWrite());
  const Bytes data(c.length, 'w');
  EXPECT_EQ(stream->WriteAt(c.offset, data.data(), c.length), c.length);
  EXPECT_EQ(PositionOf(stream.get()), c.offset + c.length);
  EXPECT_EQ(stream->GetSize(), 3000u);

  const Bytes on_disk = FileBytes(path, 0, 3000);
  const Bytes original = PatternBytes(0, 3000);
  Bytes got = ReadAt(stream.get(), 0, 3000, &count);
  ASSERT_EQ(count, 3000u);
  for (uint64_t page = 0; page < 3; ++page) {
    // Two half-open ranges overlap when each starts before the other ends. The write from 1020 to
    // 1028 covers page 0, since 1020 < 1024, and page 1, since 1028 > 1024, but not page 2, since
    // 1028 is below 2048.
    const bool covered =
        c.length > 0 && c.offset < (page + 1) * 1024 && c.offset + c.length > page * 1024;
    // A covered page must show the disk, with 'w' where it was written and 'Z' around it. Any
    // other page must still answer the pattern, although the disk holds 'Z' there too.
    const Bytes& expected = covered ? on_disk : original;
    // The last page is short, 2048 to 2999, so its end is clipped to the file.
    const uint64_t end = std::min<uint64_t>((page + 1) * 1024, 3000);
    EXPECT_TRUE(
        std::equal(got.begin() + page * 1024, got.begin() + end, expected.begin() + page * 1024))
        << "page " << page << (covered ? " should be reloaded" : " should stay cached");
  }
}

// behind_the_end writes at 3000, which still lies in page 2 (2048 to 3071), so that page has to be
// read again. The empty write covers no page and leaves all three cached.
INSTANTIATE_TEST_SUITE_P(
    Writes, WriteAtTest,
    ::testing::Values(WriteCase{"inside_page_1", 1500, 2},
                      WriteCase{"across_pages_0_and_1", 1020, 8}, WriteCase{"first_byte", 0, 1},
                      WriteCase{"last_byte_of_page_1", 2047, 1}, WriteCase{"to_the_end", 2048, 952},
                      WriteCase{"nothing", 1024, 0}, WriteCase{"behind_the_end", 3000, 2}),
    CaseName());

TEST_F(FileStreamTest, WriteBehindTheEndLeavesTheSize) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream && stream->ReopenWrite());
  const Bytes data = {'c', 'd'};
  EXPECT_EQ(stream->WriteAt(3000, data.data(), 2), 2u);
  EXPECT_EQ(FileSize(path), 3002u);
  // The file has grown to 3002 bytes, but the stream keeps the size it knew. The new bytes are on
  // disk and yet out of reach for its reads.
  EXPECT_EQ(stream->GetSize(), 3000u);
  uint8_t byte = 0;
  EXPECT_EQ(stream->ReadAt(3000, &byte, 1), 0u);
}

// ---- Size, reopening and removal ----

TEST_F(FileStreamTest, SetSizeResizesTheFileAndReloadsEveryPage) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream && stream->ReopenWrite());
  uint32_t count = 0;
  ReadAt(stream.get(), 0, 3000, &count);
  // Now the cache holds the pattern and the disk holds 'Z', so finding 'Z' after SetSize proves
  // that the loaded pages were dropped.
  PutBytes(path, 0, Bytes(3000, 'Z'));

  ASSERT_TRUE(stream->SetSize(5000));
  EXPECT_EQ(stream->GetSize(), 5000u);
  EXPECT_EQ(FileSize(path), 5000u);
  Bytes got = ReadAt(stream.get(), 0, 5000, &count);
  EXPECT_EQ(count, 5000u);
  Bytes expected(3000, 'Z');
  // The part gained by growing reads as zeros. 5000 also goes past the small window, so the read
  // takes in the cache and the file.
  expected.resize(5000, 0);
  EXPECT_TRUE(got == expected);

  // The new end lies inside page 0, so reads have to be clipped at the size and not at a page
  // boundary.
  ASSERT_TRUE(stream->SetSize(1000));
  EXPECT_EQ(stream->GetSize(), 1000u);
  EXPECT_EQ(FileSize(path), 1000u);
  ReadAt(stream.get(), 0, 2000, &count);
  EXPECT_EQ(count, 1000u);
  ReadAt(stream.get(), 1000, 1, &count);
  EXPECT_EQ(count, 0u);
}

TEST_F(FileStreamTest, SetSizeOfAReadOnlyStreamFailsAndKeepsTheSize) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  // Opened for reading only, the file cannot be resized, and the stream must not take over a size
  // the file does not have.
  EXPECT_FALSE(stream->SetSize(10));
  EXPECT_EQ(stream->GetSize(), 3000u);
  EXPECT_EQ(FileSize(path), 3000u);
}

TEST_F(FileStreamTest, ReopenWriteKeepsPositionAndSize) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->Seek(50, nullptr, 0));
  EXPECT_TRUE(stream->ReopenWrite());
  EXPECT_EQ(PositionOf(stream.get()), 50u);
  EXPECT_EQ(stream->GetSize(), 3000u);
  ASSERT_EQ(unlink(path.c_str()), 0);
  // Reopening goes by the path, so it has to fail once the name is gone, even though the stream
  // had the file open.
  EXPECT_FALSE(stream->ReopenWrite());
}

TEST_F(FileStreamTest, DeleteRemovesTheFileAndKeepsTheLoadedPages) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  uint32_t count = 0;
  ReadAt(stream.get(), 0, 100, &count);  // page 0 loaded
  EXPECT_TRUE(stream->Delete());
  EXPECT_FALSE(Exists(path));
  // The file is already gone, so a second call answers false, yet the stream still knows its path
  // and size.
  EXPECT_FALSE(stream->Delete());
  EXPECT_STREQ(stream->GetPath(), path.c_str());
  EXPECT_EQ(stream->GetSize(), 3000u);
  Bytes got = ReadAt(stream.get(), 10, 50, &count);
  EXPECT_EQ(count, 50u);
  EXPECT_TRUE(got == PatternBytes(10, 50));
  ReadAt(stream.get(), 2048, 10, &count);  // page 2 would need the closed file
  EXPECT_EQ(count, 0u);
}

// ---- Renaming ----

class RefusedNameTest : public FileStreamTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedNameTest, RefusesTheNameAndLeavesTheStreamAsItWas) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  EXPECT_FALSE(stream->Rename(GetParam()));
  // The wide form is left out for null, because Wide builds a std::string from its argument.
  if (GetParam() != nullptr) {
    EXPECT_FALSE(stream->RenameW(Wide(GetParam()).c_str()));
  }
  EXPECT_STREQ(stream->GetPath(), path.c_str());
  EXPECT_TRUE(Exists(path));
  uint32_t count = 0;
  ReadAt(stream.get(), 0, 10, &count);  // still open
  EXPECT_EQ(count, 10u);
}

// The new name has to be a plain file name in the same directory, so empty text, the two dot names
// and anything with a slash are refused.
INSTANTIATE_TEST_SUITE_P(Names, RefusedNameTest,
                         ::testing::Values(nullptr, "", ".", "..", "x/y", "/abs", "sub/", "../b"));

TEST_F(FileStreamTest, RenameMovesTheFileWithinItsDirectoryAndReopens) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->Rename("b.bin"));
  EXPECT_EQ(std::string(stream->GetPath()), dir_ + "/b.bin");
  EXPECT_FALSE(Exists(path));
  uint32_t count = 0;
  // Bytes 1000 to 1099 cross from page 0 into page 1 and nothing was read before, so they can come
  // only from the file reopened under its new name.
  Bytes got = ReadAt(stream.get(), 1000, 100, &count);
  EXPECT_EQ(count, 100u);
  EXPECT_TRUE(got == PatternBytes(1000, 100));

  // The wide name is turned into UTF-8 for the path: U+00E9 becomes the two bytes C3 A9.
  ASSERT_TRUE(stream->RenameW(L"c\u00e9.bin"));
  EXPECT_EQ(std::string(stream->GetPath()), dir_ + "/c\xC3\xA9.bin");
  EXPECT_TRUE(Exists(dir_ + "/c\xC3\xA9.bin"));
  ReadAt(stream.get(), 0, 10, &count);
  EXPECT_EQ(count, 10u);
}

TEST_F(FileStreamTest, FailedRenameKeepsThePathAndReopensIt) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  ASSERT_EQ(mkdir((dir_ + "/full").c_str(), 0755), 0);
  MakeFile("full/inside.bin", 1);
  EXPECT_FALSE(stream->Rename("full"));  // a non-empty directory cannot be replaced
  EXPECT_STREQ(stream->GetPath(), path.c_str());
  uint32_t count = 0;
  // Nothing was read before the rename, so these bytes show that the old path is open again.
  ReadAt(stream.get(), 0, 10, &count);
  EXPECT_EQ(count, 10u);
}

TEST_F(FileStreamTest, FailedRenameOfAVanishedFileKeepsThePathAndStaysClosed) {
  const std::string path = MakeFile("a.bin", 3000);
  std::shared_ptr<ITStream> stream = Open(path, false);
  ASSERT_TRUE(stream);
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_FALSE(stream->Rename("b.bin"));
  EXPECT_STREQ(stream->GetPath(), path.c_str());
  EXPECT_FALSE(Exists(dir_ + "/b.bin"));
  uint32_t count = 0;
  // Unlinking removes only the name, so the stream could have read on before the rename. The 0
  // shows that the rename closed the file and found nothing to open again.
  ReadAt(stream.get(), 0, 10, &count);
  EXPECT_EQ(count, 0u);
}

TEST_F(FileStreamTest, RenameOfAPathWithoutDirectoryFailsAndCloses) {
  MakeFile("a.bin", 3000);
  const std::filesystem::path previous = std::filesystem::current_path();
  // A relative path needs another working directory, which counts for the whole process. The
  // results are kept in locals and checked only after the old directory is back, because a failed
  // ASSERT in between would leave the test in the wrong place.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  std::shared_ptr<ITStream> stream = CStreamByBapi::Create(L"a.bin", false);
  const bool opened = static_cast<bool>(stream);
  const bool renamed = opened && stream->Rename("b.bin");
  // Starts at 1 so that the 0 expected below has to come from the read.
  uint32_t count = 1;
  if (opened) ReadAt(stream.get(), 0, 10, &count);
  ASSERT_EQ(chdir(previous.c_str()), 0);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(renamed);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(Exists(dir_ + "/a.bin"));
}

// ---- Properties, interfaces and references ----

class CountingObject : public IStreamPropertyObject {
 public:
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  void Reserved7() override {}
  void Reserved8() override {}
  // Counts instead of deleting, because the object lives on the test's stack.
  void Dispose() override { ++disposed; }
  int disposed = 0;
};

// A property value is a 64-bit integer, so pointers are stored in it as numbers.
uint64_t ValueOf(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

TEST_F(FileStreamTest, PropertiesLiveAndDieWithTheStream) {
  // Declared outside the inner block so that it is still alive when the stream goes and calls
  // Dispose.
  CountingObject object;
  {
    std::shared_ptr<ITStream> stream = Open(MakeFile("a.bin", 10), false);
    ASSERT_TRUE(stream);
    const tagE_PROPERTY id = static_cast<tagE_PROPERTY>(7);
    std::string text = "name";
    tagST_PROPVARIANT value{kPropTypeText, ValueOf(text.data())};
    ASSERT_TRUE(stream->SetProperty(id, &value));
    // Changes the caller's text after it was stored. Reading back "name" shows that the stream
    // keeps its own copy and not the pointer.
    text = "gone";
    tagST_PROPVARIANT stored{};
    ASSERT_TRUE(stream->GetProperty(id, &stored));
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(stored.value)), "name");
    stream->RemoveProperty(id);
    EXPECT_FALSE(stream->GetProperty(id, &stored));

    // The same text value that was accepted under the other id is refused here; this id takes the
    // object set below.
    EXPECT_FALSE(stream->SetProperty(kPropertyOwnedObject, &value));
    // The cast to the interface comes first, so the stored number is the address of the interface
    // part, whatever the layout of the derived class.
    tagST_PROPVARIANT owned{13, ValueOf(static_cast<IStreamPropertyObject*>(&object))};
    ASSERT_TRUE(stream->SetProperty(kPropertyOwnedObject, &owned));
    stream->Close();  // properties outlive a close
    ASSERT_TRUE(stream->GetProperty(kPropertyOwnedObject, &stored));
    EXPECT_EQ(object.disposed, 0);
  }
  // Disposed once, when the stream was destroyed; neither the close nor reading the property may
  // do it earlier.
  EXPECT_EQ(object.disposed, 1);
}

struct InterfaceCase {
  const char* name;
  IID id;
  bool answered;
};
void PrintTo(const InterfaceCase& c, std::ostream* os) { *os << c.name; }

class QueryInterfaceTest : public FileStreamTest,
                           public ::testing::WithParamInterface<InterfaceCase> {};

TEST_P(QueryInterfaceTest, AnswersTheStreamInterfacesOnly) {
  const InterfaceCase& c = GetParam();
  std::shared_ptr<ITStream> stream = Open(MakeFile("a.bin", 10), false);
  ASSERT_TRUE(stream);
  void* out = &out;  // garbage that must not survive
  HRESULT code = stream->QueryInterface(c.id, &out);
  if (c.answered) {
    EXPECT_EQ(code, NRX_S_OK);
    EXPECT_EQ(out, static_cast<void*>(stream.get()));
    // A successful query hands out a reference of its own, which the caller has to release; a
    // refused one must leave the count at 1.
    EXPECT_EQ(CountOf(stream.get()), 2u);
    static_cast<ITStream*>(out)->Release();
  } else {
    EXPECT_EQ(code, NRX_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(CountOf(stream.get()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ids, QueryInterfaceTest,
                         ::testing::Values(InterfaceCase{"stream", IID_ITStream, true},
                                           InterfaceCase{"root", IID_IMyUnknown, true},
                                           InterfaceCase{"smart_unknown", IID_ISmartUnknown, false},
                                           InterfaceCase{"file", IID_INrxFile, false},
                                           InterfaceCase{"zero", IID{}, false}),
                         CaseName());

TEST_F(FileStreamTest, QueryInterfaceWithoutAnOutPointerIsRefused) {
  std::shared_ptr<ITStream> stream = Open(MakeFile("a.bin", 10), false);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->QueryInterface(IID_ITStream, nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(CountOf(stream.get()), 1u);
}

TEST_F(FileStreamTest, ReferencesTakenOnManyThreadsBalance) {
  std::shared_ptr<ITStream> stream = Open(MakeFile("a.bin", 10), false);
  ASSERT_TRUE(stream);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&stream] {
      // The reference of the shared pointer keeps the count above 0 throughout. An update lost
      // among the 80000 pairs would leave a count other than 1 or destroy the stream early.
      for (int i = 0; i < 20000; ++i) {
        stream->AddRef();
        stream->Release();
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(CountOf(stream.get()), 1u);
}

TEST_F(FileStreamTest, HolderTakesOneReferenceAndGivesItBack) {
  std::shared_ptr<ITStream> stream = Open(MakeFile("a.bin", 10), false);
  ASSERT_TRUE(stream);
  {
    TSmartPtr<ITStream> holder;
    EXPECT_EQ(holder.Get(), nullptr);
    holder = stream.get();
    EXPECT_EQ(CountOf(stream.get()), 2u);
    // Assigning the pointer already held must not change the count: the old reference goes as the
    // new one is taken.
    holder = stream.get();
    EXPECT_EQ(CountOf(stream.get()), 2u);
    EXPECT_EQ(holder->GetSize(), 10u);
    holder = nullptr;
    EXPECT_EQ(CountOf(stream.get()), 1u);
    // Taken once more, so that the holder's destructor has a reference to give back at the end of
    // the block.
    holder = stream.get();
  }
  EXPECT_EQ(CountOf(stream.get()), 1u);
}

}  // namespace
