// The stand-in file-type module, loaded from the SDK root the build assembles: every case is
// asked through both of its entries, as a file behind the library's file stream (with the
// small and the large cache) and as a memory buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/stream_by_bapi.h"
#include "base_library_suite.h"
#include "filetype_samples.h"
#include "hullapi/hullapi_string.h"
#include "nrx_filetype.h"
#include "scratch_dir.h"
#include "standin_access.h"

namespace {

using namespace filetype_samples;
using namespace standin;

constexpr char kModuleFile[] = "modules/libmodule_filetype.so";

// The file stream needs the base library, so it is up for the whole suite.
class FileTypeModuleTest : public testing_support::BaseLibrarySuite {
 protected:
  // The id the stream entry answers for the file, and the one the buffer entry answers
  // for its content; a mismatch of the three fails the test.
  void ExpectType(const std::string& name, const std::string& content, int expected) {
    const std::string path = scratch_.Write(name, content);
    for (bool large_cache : {false, true}) {
      std::shared_ptr<ITStream> stream =
          CStreamByBapi::Create(Utf8ToW(path.c_str()).c_str(), large_cache);
      ASSERT_TRUE(stream) << path;
      uint64_t out = 0;
      EXPECT_EQ(get_type_ex_("/unused", stream.get(), &out), expected)
          << name << (large_cache ? " (large cache)" : " (small cache)");
    }
    uint64_t out = 0;
    EXPECT_EQ(
        get_type_buffer_ex_("/unused", content.data(), static_cast<unsigned>(content.size()), &out),
        expected)
        << name << " (buffer)";
  }

  testing_support::StandIn module_{kModuleFile};
  NrxGetTypeExFn get_type_ex_ = module_.Symbol<NrxGetTypeExFn>(kNrxGetTypeEx);
  NrxGetTypeBufferExFn get_type_buffer_ex_ =
      module_.Symbol<NrxGetTypeBufferExFn>(kNrxGetTypeBufferEx);
  standin_test::ScratchDir scratch_;
};

TEST_F(FileTypeModuleTest, ExportsTheStreamAndBufferEntries) {
  EXPECT_NE(get_type_ex_, nullptr);
  EXPECT_NE(get_type_buffer_ex_, nullptr);
}

TEST_F(FileTypeModuleTest, EachTypeIsRecognisedByItsMagicNumber) {
  ASSERT_NE(get_type_ex_, nullptr);
  for (const Sample& sample : OneOfEachType()) ExpectType(sample.name, sample.content, sample.type);
}

// The PE header may lie inside the first 4 KiB, across their end, or behind them: the file
// stream answers those reads from its cache, from cache and file, and from the file.
TEST_F(FileTypeModuleTest, PeHeaderIsFoundWhereverTheDosHeaderPointsOrNotAtAll) {
  ASSERT_NE(get_type_ex_, nullptr);
  const std::vector<Sample> cases = {
      {"pe_inside_first_page", PeImage(0x40), kTypePe},
      {"pe_across_4k", PeImage(4094), kTypePe},
      {"pe_behind_4k", PeImage(5000), kTypePe},
      {"pe_far_behind_4k", PeImage(70000), kTypePe},
      {"pe_header_missing", PeImage(0x80, false), kTypeUnknown},
      {"pe_header_truncated", PeImage(0x80, false) + std::string("PE\0", 3), kTypeUnknown},
      {"pe_offset_field_truncated", Padded("MZ", 0x3E), kTypeUnknown},
      {"dos_text_only", "MZ", kTypePlainText},
  };
  for (const Sample& sample : cases) ExpectType(sample.name, sample.content, sample.type);
}

TEST_F(FileTypeModuleTest, TruncatedMagicNumbersAndOddContentsAreNotTaken) {
  ASSERT_NE(get_type_ex_, nullptr);
  const std::vector<Sample> cases = {
      {"empty", "", kTypeUnknown},
      {"elf_truncated", "\177EL", kTypeUnknown},
      {"rar_truncated", "Rar!\x1a", kTypeUnknown},
      {"7z_truncated_is_only_text", "7z\xbc\xaf\x27", kTypePlainText},
      {"ole2_truncated", "\xd0\xcf\x11\xe0\xa1\xb1\x1a", kTypeUnknown},
      {"gzip_not_deflate", Padded("\x1f\x8b\x07", 20), kTypeUnknown},
      {"tar_truncated_in_magic", TarBlock().substr(0, 260), kTypeUnknown},
      {"zip_empty_archive", Padded("PK\x05\x06", 22), kTypeZip},
      {"rar5", Padded("Rar!\x1a\x07\x01", 20), kTypeRar},
      {"pdf_wins_over_text", "%PDF-", kTypePdf},
      {"utf8_text", "gr\xc3\xbc\xc3\x9f dich\n", kTypePlainText},
      {"text_with_escape", "colour \x1b[1m\n", kTypeUnknown},
      {"text_with_delete", "a\x7f", kTypeUnknown},
      {"text_with_nul_in_sample", Padded(std::string(4095, 'a'), 4096), kTypeUnknown},
      {"text_with_nul_behind_sample", Padded(std::string(4096, 'a'), 4097), kTypePlainText},
  };
  for (const Sample& sample : cases) ExpectType(sample.name, sample.content, sample.type);
}

TEST_F(FileTypeModuleTest, NullStreamOrBufferIsUnknown) {
  ASSERT_NE(get_type_ex_, nullptr);
  uint64_t out = 0;
  EXPECT_EQ(get_type_ex_("/unused", nullptr, &out), kTypeUnknown);
  EXPECT_EQ(get_type_buffer_ex_("/unused", nullptr, 16, &out), kTypeUnknown);
}

}  // namespace
