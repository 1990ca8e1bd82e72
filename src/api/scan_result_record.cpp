/*
 * Turns a result object into a flat record that the host reads by fixed offsets, and frees such
 * records. The record and its array of sub-record pointers share one block, while the texts are
 * separate copies. Creation takes over the result whether it succeeds or fails: on success the
 * record holds it until it is freed, on failure it is released here. Property queries are passed
 * on to the held result.
 */
#include "api/scan_result_record.h"

#include <cstddef>
#include <cstdlib>

#include "api/record_memory.h"
#include "api/record_string.h"
#include "api/sub_result_record.h"

// The host reads the record by these offsets; the sub-record pointers follow at 96.
static_assert(sizeof(void*) == 8 && sizeof(long) == 8, "the record layout is for LP64");
// A field added, removed or moved stops the build here. The 4-byte fields come in pairs to avoid
// gaps: scannerId at 56 and subCount at 60 bring handleStatus to 64.
static_assert(offsetof(ScanResultRecord, success) == 0);
static_assert(offsetof(ScanResultRecord, detected) == 4);
static_assert(offsetof(ScanResultRecord, filePath) == 8);
static_assert(offsetof(ScanResultRecord, fileMd5) == 16);
static_assert(offsetof(ScanResultRecord, fileSha1) == 24);
static_assert(offsetof(ScanResultRecord, virusName) == 32);
static_assert(offsetof(ScanResultRecord, mainName) == 40);
static_assert(offsetof(ScanResultRecord, result) == 48);
static_assert(offsetof(ScanResultRecord, scannerId) == 56);
static_assert(offsetof(ScanResultRecord, subCount) == 60);
static_assert(offsetof(ScanResultRecord, handleStatus) == 64);
static_assert(offsetof(ScanResultRecord, errorCode) == 72);
static_assert(offsetof(ScanResultRecord, GetProperty) == 80);
static_assert(offsetof(ScanResultRecord, Free) == 88);
static_assert(sizeof(ScanResultRecord) == 96);

namespace {

bool CopyTexts(ScanResultRecord* record, IJzResult* result) {
  // Copying stops at the first failure; the texts not reached keep the null that the caller stored
  // before.
  return CopyRecordString(&record->filePath, result->GetFilePath()) &&
         CopyRecordString(&record->fileMd5, result->GetFileMd5()) &&
         CopyRecordString(&record->fileSha1, result->GetFileSha1()) &&
         CopyRecordString(&record->virusName, result->GetVirusName()) &&
         CopyRecordString(&record->mainName, result->GetMainName());
}

}  // namespace

ScanResultRecord* CreateScanResultRecord(IJzResult* result) {
  if (result == nullptr) return nullptr;
  const unsigned count = result->GetSubResultCount();
  // One block for the header and the pointers: 3 sub-results need 96 + 3 * 8 = 120 bytes.
  auto* record = static_cast<ScanResultRecord*>(
      RecordMemory().allocate(sizeof(ScanResultRecord) + count * sizeof(SubResultRecord*)));
  if (record == nullptr) {
    result->Release();  // nobody else owns it once it was handed here
    return nullptr;
  }
  // The block comes without usable contents, so everything FreeScanResultRecord looks at is set
  // before the first step that can fail.
  record->filePath = record->fileMd5 = record->fileSha1 = nullptr;
  record->virusName = record->mainName = nullptr;
  record->result = nullptr;
  record->subCount = 0;
  if (!CopyTexts(record, result)) {
    // The record does not hold the result yet and its subCount is 0, so this frees only the texts
    // and the block. The result is then released exactly once, by the next line.
    FreeScanResultRecord(record);
    result->Release();
    return nullptr;
  }
  record->errorCode = result->GetErrorCode();
  record->scannerId = result->GetScannerId();
  record->detected = result->IsDetected() ? 1 : 0;
  record->success = result->IsSuccess() ? 1 : 0;
  record->handleStatus = result->GetHandleStatus();
  record->GetProperty = &ScanResultRecordGetProperty;
  record->Free = &FreeScanResultRecord;
  // From here the record owns the result, and freeing the record releases it.
  record->result = result;
  record->subCount = count;
  SubResultRecord** subs = ScanResultRecordSubResults(record);
  for (unsigned i = 0; i < count; ++i) {
    IJzSubResult* sub = nullptr;  // stays null when the result does not answer
    result->GetSubResult(static_cast<int>(i), &sub);
    subs[i] = CreateSubResultRecord(sub);
  }
  return record;
}

void FreeScanResultRecord(ScanResultRecord* record) {
  if (record == nullptr) return;
  // Texts that were never copied are null, which free accepts, so a half-filled record can be
  // passed in too.
  std::free(record->filePath);
  std::free(record->fileMd5);
  std::free(record->fileSha1);
  std::free(record->virusName);
  std::free(record->mainName);
  if (record->result != nullptr) {
    static_cast<IJzResult*>(record->result)->Release();
    record->result = nullptr;
  }
  SubResultRecord** subs = ScanResultRecordSubResults(record);
  for (uint32_t i = 0; i < record->subCount; ++i) FreeSubResultRecord(subs[i]);
  // The pointer array lies in this same block, so it goes last, after the loop has read it. The
  // allocator behind RecordMemory must hand out memory that free can take back.
  std::free(record);
}

const char* ScanResultRecordGetProperty(ScanResultRecord* record, const char* name) {
  if (record == nullptr || record->result == nullptr) return nullptr;
  // The answer points into memory of the result, not of the record, so the host must not free it
  // or use it after freeing the record.
  return static_cast<IJzResult*>(record->result)->GetProperty(name);
}
