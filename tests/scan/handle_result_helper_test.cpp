// The results of path handling, the error results of handling requests and their log
// lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handle_test_support.h"
#include "log_capture.h"

namespace handle_testing {
namespace {

using testing_support::LogCapture;

// The executable's LogCapture is registered in handle_tasks_test.cpp.

class HandleResultTest : public HandleTest {
 protected:
  // A path item as the local engine leaves it after handling: its answer, optionally its
  // own report, the archive mark and member reports with their answers (-99: none).
  static _nrx_smart_ptr_t<IJZScanItem> HandledPathItem(
      int32_t answer, bool reported, int32_t file_class,
      const std::vector<std::pair<std::wstring, int32_t>>& members = {}) {
    _nrx_smart_ptr_t<IJZScanItem> item;
    EXPECT_EQ(CJzScanItem::CreateInstance(item.ReleaseAndGetAddressOf()), NRX_S_OK);
    CJzScanItem* impl = static_cast<CJzScanItem*>(item.Get());
    // Scanner 2 is the only one on the list; the reports below are filed under the same id, and
    // the result is expected to name it.
    impl->SetScannerList({2});
    _nrx_smart_ptr_t<IASBundle> basic = MakeASBundle();
    basic->SetWString(item_keys::kFilePath, L"/samples/p\u00e4th.zip");
    basic->SetInt32(item_keys::kFileClassSdk, file_class);
    item->SetBasicInfo(basic.Get());
    // A member always gets a report, but an answer only when its number is not -99; this makes a
    // member that was found and never handled.
    for (const auto& member : members) {
      _nrx_smart_ptr_t<IASBundle> report = MakeASBundle();
      report->SetInt32(item_keys::kIsSubstreamVirus, 1);
      report->SetWString(item_keys::kFileName, member.first.c_str());
      item->AddScannerResult(2, report.Get());
      if (member.second != -99) ReportMember(item.Get(), member.first.c_str(), member.second);
    }
    // The flag counts only for an item without members, since each member has already added a
    // report.
    if (reported && members.empty()) {
      _nrx_smart_ptr_t<IASBundle> report = MakeASBundle();
      report->SetInt32(item_keys::kRiskOrder, 1);
      item->AddScannerResult(2, report.Get());
    }
    // The overall answer is separate from the members' answers; the result's handle status follows
    // from it.
    impl->SetHandleRet(answer);
    return item;
  }
};

TEST_F(HandleResultTest, PathResultCarriesPathStatusAndDetectionOnly) {
  struct Case {
    int32_t answer;
    bool reported;
    long status;
  };
  // Answer 1 gives success, 2 and -1 give failure. Whether the item was reported changes only the
  // detection flag: the third case succeeds with nothing detected.
  for (const Case& c :
       {Case{1, true, JZ_STATUS_HANDLE_SUCCESS}, Case{2, true, JZ_STATUS_HANDLE_FAILED},
        Case{1, false, JZ_STATUS_HANDLE_SUCCESS}, Case{-1, false, JZ_STATUS_HANDLE_FAILED}}) {
    _nrx_smart_ptr_t<IJZScanItem> item = HandledPathItem(c.answer, c.reported, 0);
    IJzResult* result = CHandleResultHelper::MakeHandleResult(item.Get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetHandleStatus(), c.status);
    EXPECT_EQ(result->IsDetected(), c.reported);
    // A failed handling is no error: with answer 2 the status says failed while the error code
    // stays 0.
    EXPECT_EQ(result->GetErrorCode(), 0);
    EXPECT_EQ(result->GetScannerId(), 2u);
    // The item holds the letter as one wide character; the result gives it as the two UTF-8 bytes
    // C3 A4.
    EXPECT_STREQ(result->GetFilePath(), "/samples/p\xc3\xa4th.zip");
    // Fields that path handling leaves unfilled must be empty strings; EXPECT_STREQ would fail on
    // a null pointer.
    EXPECT_STREQ(result->GetVirusName(), "");
    EXPECT_STREQ(result->GetFileMd5(), "");
    EXPECT_EQ(result->GetSubResultCount(), 0u);
    result->Release();
  }
}

TEST_F(HandleResultTest, ArchiveMembersAreListedByNameOnlyWhenMembersAreKept) {
  // Given as z then a, and expected back sorted by name. The statuses move with their names: a.exe
  // without an answer comes first as not handled, then z.exe with answer 0 as a success.
  const std::vector<std::pair<std::wstring, int32_t>> members = {{L"z.exe", 0}, {L"a.exe", -99}};
  _nrx_smart_ptr_t<IJZScanItem> item = HandledPathItem(1, true, 1, members);
  IJzResult* result = CHandleResultHelper::MakeHandleResult(item.Get());
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetSubResultCount(), 2u);
  IJzSubResult* first = nullptr;
  result->GetSubResult(0, &first);
  EXPECT_STREQ(first->GetFileName(), "a.exe");
  EXPECT_EQ(MemberStatuses(result),
            (std::vector<long>{JZ_STATUS_NOT_HANDLED, JZ_STATUS_SUB_HANDLE_SUCCESS}));
  result->Release();

  // Not an archive, or members not kept: no sub-results.
  _nrx_smart_ptr_t<IJZScanItem> plain = HandledPathItem(1, true, 0, members);
  // The same members with file class 0 instead of 1 give no sub-results.
  result = CHandleResultHelper::MakeHandleResult(plain.Get());
  EXPECT_EQ(result->GetSubResultCount(), 0u);
  result->Release();
  // The setting is changed after the item was built, and the same item that gave two sub-results
  // now gives none: it takes effect when the result is made.
  LoadSettings({{"package_found_virus_continue", "0"}});
  result = CHandleResultHelper::MakeHandleResult(item.Get());
  EXPECT_EQ(result->GetSubResultCount(), 0u);
  result->Release();
}

TEST_F(HandleResultTest, ErrorResultHoldsPathAndCodeOnly) {
  IJzResult* result = CHandleResultHelper::MakeErrorResult("/x/y", JZ_STATUS_OUT_OF_MEMORY);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result->GetFilePath(), "/x/y");
  EXPECT_EQ(result->GetErrorCode(), JZ_STATUS_OUT_OF_MEMORY);
  EXPECT_FALSE(result->IsDetected());
  // The error code does not spill into the handle status, which stays at not handled.
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_NOT_HANDLED);
  result->Release();
  // A null path is accepted and reads back as an empty string, not as null.
  result = CHandleResultHelper::MakeErrorResult(nullptr, JZ_STATUS_INIT_FAILURE);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result->GetFilePath(), "");
  result->Release();
}

TEST_F(HandleResultTest, LogLineOfAnErrorAndOfAHandledPath) {
  // Only text logged after this mark is searched, so a matching line from an earlier test cannot
  // satisfy the waits below.
  const size_t mark = LogCapture::Text().size();
  IJzResult* failed = CHandleResultHelper::MakeErrorResult("/x/y", JZ_STATUS_OUT_OF_MEMORY);
  CHandleResultHelper::LogResult(failed);
  _nrx_smart_ptr_t<IJZScanItem> item = HandledPathItem(1, true, 0);
  IJzResult* handled = CHandleResultHelper::MakeHandleResult(item.Get());
  CHandleResultHelper::LogResult(handled);
  // A null result must be tolerated, as a request can be answered with one.
  CHandleResultHelper::LogResult(nullptr);
  EXPECT_TRUE(LogCapture::WaitFor(mark, "errcode[0x4],msg[Insufficient memory]\n"));
  // The engine answered 1, but the line carries 1281, so it does not log the raw answer. The path
  // appears in UTF-8, as in the result.
  EXPECT_TRUE(LogCapture::WaitFor(mark, "File[/samples/p\xc3\xa4th.zip] HandleRet[1281]\n"));
  failed->Release();
  handled->Release();
}

}  // namespace
}  // namespace handle_testing
