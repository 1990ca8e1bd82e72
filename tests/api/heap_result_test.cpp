// Results built before the base library is up: this executable never brings it up.
#include <gtest/gtest.h>

#include "api/result/jz_result_impl.h"
#include "api/scan_result_record.h"
#include "base/memory/memory_pool.h"

namespace {

TEST(HeapResultTest, AnAnswerBeforeTheBringUpIsBuiltAndFreedWithoutTheBaseLibrary) {
  JzResultImpl* result = CreateJzResultOnHeap("/data/a.exe", false, 2, "", "");
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->IsSuccess());
  EXPECT_EQ(result->GetErrorCode(), 2);
  EXPECT_EQ(result->GetHandleStatus(), 0x500);
  EXPECT_EQ(result->GetProperty("jz_file_type"), nullptr);
  IJzSubResult* sub = nullptr;
  EXPECT_EQ(result->GetSubResult(0, &sub), 1);

  // The record the host gets, freed through its own function with the result.
  ScanResultRecord* record = CreateScanResultRecord(result);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->filePath, "/data/a.exe");
  EXPECT_EQ(record->errorCode, 2);
  EXPECT_EQ(record->GetProperty(record, "jz_file_type"), nullptr);
  record->Free(record);

  // The pool really is out of reach here, so none of the above came from it.
  EXPECT_EQ(NrxBase::PoolAlloc(16), nullptr);
}

}  // namespace
