/*
 * Builds the fixed-layout C record for one sub-result, answers property queries through it and
 * takes it apart again. The three texts are the record's own copies, while the sub-result pointer
 * is only borrowed, so GetProperty works no longer than the parent result keeps the sub-result
 * alive.
 */
#include "api/sub_result_record.h"

#include <cstddef>
#include <cstdlib>

#include "api/record_memory.h"
#include "api/record_string.h"

// The host reads the record by these offsets.
static_assert(sizeof(void*) == 8 && sizeof(long) == 8, "the record layout is for LP64");
static_assert(offsetof(SubResultRecord, fileName) == 0);
static_assert(offsetof(SubResultRecord, virusName) == 8);
static_assert(offsetof(SubResultRecord, mainName) == 16);
static_assert(offsetof(SubResultRecord, subResult) == 24);
static_assert(offsetof(SubResultRecord, status) == 32);
static_assert(offsetof(SubResultRecord, GetProperty) == 40);
static_assert(sizeof(SubResultRecord) == 48);

SubResultRecord* CreateSubResultRecord(IJzSubResult* sub) {
  if (sub == nullptr) return nullptr;
  auto* record = static_cast<SubResultRecord*>(RecordMemory().allocate(sizeof(SubResultRecord)));
  if (record == nullptr) return nullptr;
  // All three text pointers are nulled before the first copy, because a failure halfway hands the
  // partly filled record to FreeSubResultRecord, which frees each of them.
  record->fileName = record->virusName = record->mainName = nullptr;
  record->subResult = nullptr;
  if (!CopyRecordString(&record->fileName, sub->GetFileName()) ||
      !CopyRecordString(&record->virusName, sub->GetVirusName()) ||
      !CopyRecordString(&record->mainName, sub->GetMainName())) {
    FreeSubResultRecord(record);
    return nullptr;
  }
  // Stored without taking a reference, which is why FreeSubResultRecord leaves this pointer alone.
  record->subResult = sub;
  record->GetProperty = &SubResultRecordGetProperty;
  record->status = sub->GetStatus();
  return record;
}

void FreeSubResultRecord(SubResultRecord* record) {
  if (record == nullptr) return;
  std::free(record->fileName);
  std::free(record->virusName);
  std::free(record->mainName);
  std::free(record);
}

const char* SubResultRecordGetProperty(SubResultRecord* record, const char* name) {
  if (record == nullptr || record->subResult == nullptr) return nullptr;
  return static_cast<IJzSubResult*>(record->subResult)->GetProperty(name);
}
