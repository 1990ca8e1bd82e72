// The log line of a finished scan, read back from the library's log.
#include <gtest/gtest.h>

#include <string>

#include "base/logging/logger.h"
#include "log_capture.h"
#include "scan/results/scan_result_helper.h"
#include "scan_result_test_support.h"

namespace {

using testing_support::LogCapture;
using testing_support::OwnedResult;
using testing_support::ScanResultTest;

// The tests here take a mark, which is the length of the captured log text, call LogResult, wait
// for new text and compare what follows the mark. Lines logged earlier in the same process
// therefore do not disturb a case. The capture is registered during static initialization, before
// the tests run, and gtest takes ownership of it, so nothing here deletes it.
const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

using ScanResultLogTest = ScanResultTest;

// Logs `result` and answers the line it wrote, without the log's own prefix.
std::string LoggedLine(const CScanResultHelper& helper, IJzResult* result) {
  const size_t mark = LogCapture::Text().size();
  helper.LogResult(result);
  // The newline ends the line, so waiting for it keeps a half-captured line from being compared.
  if (!LogCapture::WaitFor(mark, "\n")) return "<nothing logged>";
  const std::string text = LogCapture::TextSince(mark);
  // Without "File[" the whole text is answered, so a failed comparison shows what was logged
  // instead.
  const size_t start = text.find("File[");
  return start == std::string::npos ? text : text.substr(start);
}

TEST_F(ScanResultLogTest, EachKindOfResultWritesItsLine) {
  auto safe_item = HashedFile();
  auto detected_item = HashedFile();
  detected_item->SetScanResult(Verdict(L"Trojan.Merged", 1, 2, 0).Get());
  auto foreign_item = FileItem({}, {{item_keys::kFilePath, L"/tmp/\u75c5\u6bd2.exe"}});

  struct Case {
    const char* what;
    IJzResult* result;
    std::string line;
  };
  const Case cases[] = {
      {"error", Helper().MakeErrorResult("mem", JZ_STATUS_NOT_IMPLEMENTED),
       "File[mem],md5[],sha1[],errcode[0x3],msg[Method not implemented]\n"},
      {"safe", Helper().MakeScanResult(safe_item.Get(), true),
       "File[/samples/a.exe],md5[md5text],sha1[sha1text],[safe]\n"},
      {"detected", Helper().MakeScanResult(detected_item.Get(), true),
       "File[/samples/a.exe],md5[md5text],sha1[sha1text],virusName [Trojan.Merged],scanner[2]\n"},
      {"stopped", Helper().MakeCleanResult(safe_item.Get(), JZ_STATUS_USER_STOPPED),
       "File[/samples/a.exe],md5[md5text],sha1[sha1text],errcode[0x5],msg[user stop scanning]\n"},
      {"unknown code", Helper().MakeErrorResult("/x", 0x7fffabcd12L),
       "File[/x],md5[],sha1[],errcode[0x7fffabcd12],msg[other errors]\n"},
      {"non-ASCII path", Helper().MakeScanResult(foreign_item.Get(), true),
       "File[/tmp/\xe7\x97\x85\xe6\xaf\x92.exe],md5[],sha1[],[safe]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes over the reference that the table holds as a raw pointer and releases it when this
    // pass ends.
    OwnedResult result(c.result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(LoggedLine(Helper(), result.get()), c.line);
  }
}

TEST_F(ScanResultLogTest, ANullResultWritesNothing) {
  const size_t mark = LogCapture::Text().size();
  Helper().LogResult(nullptr);
  // Silence cannot be waited for, so a second line is logged as a fence. Once it has arrived, the
  // single newline after the mark must be its own.
  CLogStream<LOG_INFO>() << L"after the null result\n";
  ASSERT_TRUE(LogCapture::WaitFor(mark, "after the null result"));
  EXPECT_EQ(LogCapture::Count(LogCapture::TextSince(mark), "File["), 0);
  EXPECT_EQ(LogCapture::Count(LogCapture::TextSince(mark), "\n"), 1);
}

}  // namespace
