// The C result records built from result objects, with the record allocator counted and
// made to fail at a chosen allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/record_memory.h"
#include "api/result/jz_result_impl.h"
#include "api/scan_result_record.h"
#include "api/sub_result_record.h"
#include "pool_fixture.h"
#include "sample_result.h"

namespace {

using testing_support::SampleResult;

// Sizes asked of the record allocator, and the allocation (from 1) that answers null.
std::vector<size_t> requested;
size_t fail_at = 0;

void* CountingAllocate(size_t bytes) {
  requested.push_back(bytes);
  return requested.size() == fail_at ? nullptr : std::malloc(bytes);
}

class ScanResultRecordTest : public testing_support::PoolFixture {
 protected:
  void SetUp() override {
    PoolFixture::SetUp();
    requested.clear();
    fail_at = 0;
    saved_ = RecordMemory();
    RecordMemory().allocate = &CountingAllocate;
  }
  void TearDown() override {
    RecordMemory() = saved_;
    PoolFixture::TearDown();
  }

  CRecordMemory saved_{};
};

TEST_F(ScanResultRecordTest, RecordCopiesTheResultAndItsMembers) {
  JzResultImpl* result = SampleResult({"inner.exe", "second.dll"});
  ASSERT_NE(result, nullptr);
  ScanResultRecord* record = CreateScanResultRecord(result);
  ASSERT_NE(record, nullptr);

  EXPECT_EQ(requested.front(), 96u + 2 * 8);
  EXPECT_EQ(record->success, 1);
  EXPECT_EQ(record->detected, 1);
  ASSERT_NE(record->filePath, nullptr);
  EXPECT_NE(record->filePath, result->GetFilePath());  // a private copy
  EXPECT_STREQ(record->filePath, "/data/a.zip");
  EXPECT_STREQ(record->fileMd5, testing_support::kSampleMd5);
  EXPECT_STREQ(record->fileSha1, testing_support::kSampleSha1);
  EXPECT_STREQ(record->virusName, "Trojan.Zip.A");
  EXPECT_STREQ(record->mainName, "Trojan");
  EXPECT_EQ(record->result, static_cast<IJzResult*>(result));
  EXPECT_EQ(record->scannerId, 2u);
  EXPECT_EQ(record->handleStatus, 0x501);
  EXPECT_EQ(record->errorCode, 0);
  ASSERT_EQ(record->subCount, 2u);

  const char* file_type = record->GetProperty(record, "jz_file_type");
  ASSERT_NE(file_type, nullptr);
  int value = 0;
  std::memcpy(&value, file_type, 4);
  EXPECT_EQ(value, testing_support::kSampleFileType);
  EXPECT_EQ(record->GetProperty(record, "jz_threat_virus"), nullptr);

  SubResultRecord** subs = ScanResultRecordSubResults(record);
  const char* names[] = {"inner.exe", "second.dll"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(subs[i], nullptr);
    IJzSubResult* sub = nullptr;
    ASSERT_EQ(result->GetSubResult(i, &sub), 0);
    EXPECT_STREQ(subs[i]->fileName, names[i]);
    EXPECT_STREQ(subs[i]->virusName, "Trojan.Member");
    EXPECT_STREQ(subs[i]->mainName, "Trojan");
    EXPECT_EQ(subs[i]->subResult, sub);
    EXPECT_EQ(subs[i]->status, 0x601);
    EXPECT_EQ(subs[i]->GetProperty(subs[i], "jz_file_type"), nullptr);
  }
  record->Free(record);  // the pool fixture checks that result and members came back
}

TEST_F(ScanResultRecordTest, EmptyTextsAreNullAndNoMembersGiveNinetySixBytes) {
  JzResultImpl* result = CreateJzResult("mem", false, 2, "", "");
  ASSERT_NE(result, nullptr);
  ScanResultRecord* record = CreateScanResultRecord(result);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(requested, std::vector<size_t>({96u, 4u}));  // the block, then "mem"
  EXPECT_STREQ(record->filePath, "mem");
  EXPECT_EQ(record->fileMd5, nullptr);
  EXPECT_EQ(record->fileSha1, nullptr);
  EXPECT_EQ(record->virusName, nullptr);
  EXPECT_EQ(record->mainName, nullptr);
  EXPECT_EQ(record->success, 0);
  EXPECT_EQ(record->detected, 0);
  EXPECT_EQ(record->errorCode, 2);
  EXPECT_EQ(record->handleStatus, 0x500);
  EXPECT_EQ(record->subCount, 0u);
  FreeScanResultRecord(record);
}

TEST_F(ScanResultRecordTest, NullArgumentsAnswerNullAndDoNothing) {
  EXPECT_EQ(CreateScanResultRecord(nullptr), nullptr);
  EXPECT_EQ(ScanResultRecordGetProperty(nullptr, "jz_file_type"), nullptr);
  FreeScanResultRecord(nullptr);
  EXPECT_EQ(CreateSubResultRecord(nullptr), nullptr);
  EXPECT_EQ(SubResultRecordGetProperty(nullptr, "jz_file_type"), nullptr);
  FreeSubResultRecord(nullptr);
  EXPECT_TRUE(requested.empty());
}

TEST_F(ScanResultRecordTest, ARecordThatCannotBeBuiltReleasesItsResult) {
  JzResultImpl* result = SampleResult({"inner.exe"});
  ASSERT_NE(result, nullptr);
  fail_at = 1;
  EXPECT_EQ(CreateScanResultRecord(result), nullptr);
  EXPECT_EQ(Outstanding(), baseline);  // result and member are back in the pool
}

// Allocations of a record with one member: the block, five texts, the sub-record block
// and its three texts. Failing one of the first six loses the record (and releases the
// result); failing a later one loses only the member's entry.
TEST_F(ScanResultRecordTest, RunningOutOfMemoryAtEachAllocation) {
  constexpr size_t kAllocations = 10;
  for (size_t n = 1; n <= kAllocations; ++n) {
    SCOPED_TRACE(n);
    JzResultImpl* result = SampleResult({"inner.exe"});
    ASSERT_NE(result, nullptr);
    requested.clear();
    fail_at = n;
    ScanResultRecord* record = CreateScanResultRecord(result);
    EXPECT_EQ(requested.size(), n);  // nothing is asked for after the failure
    if (n <= 6) {
      EXPECT_EQ(record, nullptr);
    } else {
      ASSERT_NE(record, nullptr);
      EXPECT_STREQ(record->mainName, "Trojan");
      ASSERT_EQ(record->subCount, 1u);
      EXPECT_EQ(ScanResultRecordSubResults(record)[0], nullptr);
      FreeScanResultRecord(record);
    }
    EXPECT_EQ(Outstanding(), baseline);
  }
}

}  // namespace
