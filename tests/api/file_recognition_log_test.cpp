// The recognition object's log lines, with the base library up from a private SDK root that
// logs every level and holds the build's stand-in "module.filetype".
#include <gtest/gtest.h>

#include <string>

#include "../platform/filetype_samples.h"
#include "api/jz_file_recognition_impl.h"
#include "log_capture.h"

namespace {

using testing_support::LogCapture;

const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

class FileRecognitionLogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(recognition_->Init()); }
  void TearDown() override { recognition_->Release(); }

  IJZFileRecognition* recognition_ = new CJzFileRecognitionImpl();
};

TEST_F(FileRecognitionLogTest, EachQueryWritesItsDebugLineFirst) {
  const size_t mark = LogCapture::Text().size();
  EXPECT_EQ(recognition_->GetFileType("/no/such/dir/a.bin"), -1);
  EXPECT_EQ(recognition_->GetFileTypeW(L"/no/such/dir/w.bin"), -1);
  EXPECT_EQ(recognition_->GetBufferType("plain", 5), standin::kTypePlainText);
  // Each line carries its level, 25, in the log's prefix.
  ASSERT_TRUE(LogCapture::WaitFor(mark, "[25] Ready to Get Buffer Info\n"));
  const std::string logged = LogCapture::TextSince(mark);
  const size_t utf8 = logged.find("[25] Ready to Get FileType [/no/such/dir/a.bin]\n");
  const size_t wide = logged.find("[25] Ready to Get FileType [/no/such/dir/w.bin]\n");
  ASSERT_NE(utf8, std::string::npos) << logged;
  ASSERT_NE(wide, std::string::npos) << logged;
  EXPECT_LT(utf8, wide);
  EXPECT_LT(wide, logged.find("[25] Ready to Get Buffer Info\n"));
}

}  // namespace
