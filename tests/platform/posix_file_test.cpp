// INrxFile and INrxFileControl of "module.base": modes, reading, writing, seeking, the size,
// setting the size, and files that are not regular files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "nrx_file.h"
#include "scratch_dir.h"
#include "special_files.h"
#include "standin_library.h"

namespace standin_test {
namespace {

class PosixFileTest : public ObjectTest<INrxFile, kModuleBase, IID_INrxFile> {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    ASSERT_FALSE(scratch_.path().empty());
  }

  // The control part of the file object.
  ObjectPtr<INrxFileControl> Control() {
    void* out = nullptr;
    EXPECT_EQ(object_->QueryInterface(IID_INrxFileControl, &out), NRX_S_OK);
    return ObjectPtr<INrxFileControl>(static_cast<INrxFileControl*>(out));
  }

  // Reads everything from the start of the open file.
  std::string ReadBack() {
    EXPECT_EQ(object_->Seek(0, 0), 0);
    char buffer[256];
    const uint32_t count = object_->Read(buffer, sizeof(buffer));
    return std::string(buffer, count);
  }

  ScratchDir scratch_;
};

TEST_F(PosixFileTest, written_bytes_read_back_after_seeks_from_each_origin) {
  const std::string path = scratch_.path() + "data.bin";
  ASSERT_TRUE(object_->Open(path.c_str(), "wb+", false));
  EXPECT_TRUE(object_->IsOpen());
  EXPECT_EQ(object_->Write("0123456789", 10), 10u);
  EXPECT_EQ(object_->GetSize(), 10);

  char buffer[16] = {};
  EXPECT_EQ(object_->Seek(2, 0), 0);
  EXPECT_EQ(object_->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "234");
  EXPECT_EQ(object_->Seek(1, 1), 0);
  EXPECT_EQ(object_->Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "67");
  EXPECT_EQ(object_->Seek(-3, 2), 0);
  EXPECT_EQ(object_->Read(buffer, sizeof(buffer)), 3u);  // short at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(object_->Read(buffer, sizeof(buffer)), 0u);  // at the end

  // A write straight after a read lands at the position, with nothing buffered in between.
  EXPECT_EQ(object_->Seek(0, 0), 0);
  EXPECT_EQ(object_->Read(buffer, 1), 1u);
  EXPECT_EQ(object_->Write("X", 1), 1u);
  EXPECT_EQ(ReadBack(), "0X23456789");
  object_->Close();
  EXPECT_FALSE(object_->IsOpen());
  EXPECT_EQ(ReadFile(path), "0X23456789");
}

// The object spares the system call of a seek to where the descriptor already stands: every
// read must still come from the position asked for, after reads, appends and a reopen.
TEST_F(PosixFileTest, reads_come_from_the_position_sought_after_reads_appends_and_reopens) {
  const std::string path = scratch_.Write("pages.bin", "0123456789");
  char buffer[16] = {};
  ASSERT_TRUE(object_->Open(path.c_str(), "rb", false));
  EXPECT_EQ(object_->Seek(0, 0), 0);
  EXPECT_EQ(object_->Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(object_->Seek(4, 0), 0);  // where the read left the file
  EXPECT_EQ(object_->Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "45");
  EXPECT_EQ(object_->Seek(2, 0), 0);  // back
  EXPECT_EQ(object_->Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "23");
  EXPECT_EQ(object_->Seek(-1, 0), -1);
  EXPECT_EQ(object_->Read(buffer, 1), 1u);  // a failed seek leaves the position
  EXPECT_EQ(buffer[0], '4');

  // An append moves the descriptor to the end whatever the last seek said.
  ASSERT_TRUE(object_->Open(path.c_str(), "a+", false));
  EXPECT_EQ(object_->Write("AB", 2), 2u);
  EXPECT_EQ(object_->Seek(0, 0), 0);
  EXPECT_EQ(object_->Read(buffer, sizeof(buffer)), 12u);
  EXPECT_EQ(std::string(buffer, 12), "0123456789AB");
  EXPECT_EQ(object_->Seek(10, 0), 0);
  EXPECT_EQ(object_->Write("C", 1), 1u);
  EXPECT_EQ(object_->Seek(11, 0), 0);  // not where the write began plus its length
  EXPECT_EQ(object_->Read(buffer, sizeof(buffer)), 2u);
  EXPECT_EQ(std::string(buffer, 2), "BC");

  // A reopened file starts at its beginning.
  object_->Read(buffer, sizeof(buffer));
  ASSERT_TRUE(object_->Open(path.c_str(), "rb", false));
  EXPECT_EQ(object_->Seek(0, 0), 0);
  EXPECT_EQ(object_->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "012");
}

struct ModeCase {
  const char* mode;
  bool opens;
  bool writes;
  const char* after;  // the file's content after writing "new" at the start
};

TEST_F(PosixFileTest, c_modes_open_as_fopen_would) {
  const ModeCase kModes[] = {
      {"rb", true, false, "old"},   {"r", true, false, "old"},      {"rb+", true, true, "new"},
      {"r+b", true, true, "new"},   {"wb", true, true, "new"},      {"w+", true, true, "new"},
      {"ab", true, true, "oldnew"}, {"a+b", true, true, "oldnew"},  {"", false, false, "old"},
      {"x", false, false, "old"},   {"rbb", false, false, "old"},   {"r++", false, false, "old"},
      {"rw", false, false, "old"},  {nullptr, false, false, "old"},
  };
  for (const ModeCase& entry : kModes) {
    SCOPED_TRACE(entry.mode == nullptr ? "null" : entry.mode);
    const std::string path = scratch_.Write("mode.txt", "old");
    ASSERT_EQ(object_->Open(path.c_str(), entry.mode, false), entry.opens);
    if (entry.opens) {
      EXPECT_EQ(object_->Seek(0, 0), 0);
      EXPECT_EQ(object_->Write("new", 3), entry.writes ? 3u : 0u);
    }
    object_->Close();
    EXPECT_EQ(ReadFile(path), entry.after);
  }
}

TEST_F(PosixFileTest, missing_file_does_not_open_for_reading_but_is_made_for_writing) {
  const std::string path = scratch_.path() + "\xe4\xb8\xad\xe6\x96\x87.bin";  // UTF-8 name
  EXPECT_FALSE(object_->Open(path.c_str(), "rb", false));
  EXPECT_FALSE(object_->Open(path.c_str(), "rb+", false));
  EXPECT_FALSE(object_->Open(nullptr, "rb", false));
  EXPECT_FALSE(object_->IsOpen());
  ASSERT_TRUE(object_->Open(path.c_str(), "wb", false));
  EXPECT_EQ(object_->GetSize(), 0);
  object_->Close();
  EXPECT_TRUE(Exists(path));
}

TEST_F(PosixFileTest, open_on_an_open_object_closes_the_first_file) {
  const std::string first = scratch_.Write("first.txt", "first");
  const std::string second = scratch_.Write("second.txt", "second file");
  ASSERT_TRUE(object_->Open(first.c_str(), "rb", false));
  ASSERT_TRUE(object_->Open(second.c_str(), "rb", false));
  EXPECT_EQ(object_->GetSize(), 11);
  EXPECT_FALSE(object_->Open(first.c_str(), "bad", false));
  EXPECT_FALSE(object_->IsOpen());  // the failed open still closed the second file
}

TEST_F(PosixFileTest, closed_file_answers_its_failure_values) {
  char buffer[4];
  EXPECT_FALSE(object_->IsOpen());
  EXPECT_EQ(object_->Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(object_->Write("abc", 3), 0u);
  EXPECT_EQ(object_->GetSize(), -1);
  EXPECT_EQ(object_->Seek(0, 0), -1);
  uint64_t size = 0;
  EXPECT_FALSE(Control()->Control(NRX_FILE_CTL_SET_SIZE, &size, sizeof(size)));
  object_->Close();  // closing twice is harmless
  object_->Reserved1();
  object_->Reserved2();
  object_->Reserved3();
}

TEST_F(PosixFileTest, seek_refuses_other_origins_and_positions_before_the_start) {
  const std::string path = scratch_.Write("seek.bin", "abcdef");
  ASSERT_TRUE(object_->Open(path.c_str(), "rb", false));
  // 3 and 4 would be SEEK_DATA and SEEK_HOLE to the kernel.
  for (int whence : {3, 4, -1}) {
    EXPECT_EQ(object_->Seek(0, whence), -1) << whence;
  }
  EXPECT_EQ(object_->Seek(-1, 0), -1);
  EXPECT_EQ(object_->Seek(-7, 2), -1);
  EXPECT_EQ(object_->Seek(100, 0), 0);  // past the end is a position, as with fseek
  char buffer[4];
  EXPECT_EQ(object_->Read(buffer, sizeof(buffer)), 0u);
}

// A file "abcdef" open for reading and writing, and its control.
class FileControlTest : public PosixFileTest {
 protected:
  void SetUp() override {
    PosixFileTest::SetUp();
    path_ = scratch_.Write("size.bin", "abcdef");
    ASSERT_TRUE(object_->Open(path_.c_str(), "rb+", false));
    control_ = Control();
    ASSERT_NE(control_, nullptr);
  }

  bool SetSize(uint64_t size) {
    return control_->Control(NRX_FILE_CTL_SET_SIZE, &size, sizeof(size));
  }

  std::string path_;
  ObjectPtr<INrxFileControl> control_;
};

TEST_F(FileControlTest, set_size_truncates_and_extends_with_zeros) {
  EXPECT_TRUE(SetSize(3));
  EXPECT_EQ(object_->GetSize(), 3);
  EXPECT_TRUE(SetSize(5));
  EXPECT_EQ(object_->GetSize(), 5);
  EXPECT_EQ(ReadBack(), std::string("abc\0\0", 5));
}

TEST_F(FileControlTest, other_codes_lengths_sizes_and_read_only_files_are_refused) {
  uint64_t size = 2;
  EXPECT_FALSE(control_->Control(NRX_FILE_CTL_SET_SIZE + 1, &size, sizeof(size)));
  EXPECT_FALSE(control_->Control(NRX_FILE_CTL_SET_SIZE, &size, 4));
  EXPECT_FALSE(control_->Control(NRX_FILE_CTL_SET_SIZE, nullptr, sizeof(size)));
  EXPECT_FALSE(SetSize(UINT64_MAX));
  EXPECT_EQ(object_->GetSize(), 6);

  ASSERT_TRUE(object_->Open(path_.c_str(), "rb", false));
  EXPECT_FALSE(SetSize(2));
  EXPECT_EQ(object_->GetSize(), 6);
}

TEST_F(PosixFileTest, control_is_a_part_of_the_same_object_sharing_its_count) {
  ObjectPtr<INrxFileControl> control = Control();
  ASSERT_NE(control, nullptr);
  void* file = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_INrxFile, &file), NRX_S_OK);
  EXPECT_EQ(file, object_.get());
  void* again = nullptr;
  ASSERT_EQ(static_cast<INrxFile*>(file)->QueryInterface(IID_INrxFileControl, &again), NRX_S_OK);
  EXPECT_EQ(again, control.get());
  // One reference from creation, the control, and the two queries above.
  EXPECT_EQ(control->AddRef(), 5u);
  EXPECT_EQ(object_->Release(), 4u);
  EXPECT_EQ(static_cast<INrxFileControl*>(again)->Release(), 3u);
  EXPECT_EQ(static_cast<INrxFile*>(file)->Release(), 2u);
}

TEST_F(PosixFileTest, a_fifo_device_or_socket_is_refused_at_once_in_every_mode) {
  const testing_support::SpecialFiles special(scratch_.path());
  ASSERT_TRUE(special.complete());
  for (const testing_support::SpecialFile& file : special.all()) {
    for (const char* mode : {"rb", "rb+", "wb"}) {
      SCOPED_TRACE(std::string(file.kind) + " " + mode);
      INrxFile* object = object_.get();
      auto opened = std::make_shared<bool>(true);
      ASSERT_TRUE(testing_support::ReturnsInTime([object, opened, path = file.path, mode] {
        *opened = object->Open(path.c_str(), mode, false);
      }));
      EXPECT_FALSE(*opened);
      EXPECT_FALSE(object_->IsOpen());
    }
  }
}

}  // namespace
}  // namespace standin_test
