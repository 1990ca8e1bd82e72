/* Reads a record built by the library the way a C host sees it: by the byte offsets of
 * its fixed layout, and through the host header compiled as C99. Exits 0 when all
 * checks pass. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "jzsdk/jzsdk.h"
#include "record_layout_driver.h"

/* Failed checks so far; main turns a count above zero into exit status 1. */
static int failures = 0;

/* Counts a failure and carries on, so one run reports every mismatch. It does not guard the code
   after it: a pointer that was checked still needs its own NULL test before use. */
#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

/* Copies the bytes instead of casting the address, so the read does not depend on alignment or on
   the type the record was built with. U64At and PointerAt do the same. */
static uint32_t U32At(const void* base, size_t offset) {
  uint32_t value;
  memcpy(&value, (const unsigned char*)base + offset, sizeof value);
  return value;
}

static uint64_t U64At(const void* base, size_t offset) {
  uint64_t value;
  memcpy(&value, (const unsigned char*)base + offset, sizeof value);
  return value;
}

static const void* PointerAt(const void* base, size_t offset) {
  const void* value;
  memcpy(&value, (const unsigned char*)base + offset, sizeof value);
  return value;
}

/* A NULL text answers 0, so a missing string is a failed check and not a crash in strcmp. */
static int TextAt(const void* base, size_t offset, const char* expected) {
  const char* text = (const char*)PointerAt(base, offset);
  return text != NULL && strcmp(text, expected) == 0;
}

/* The numbers hold for 8-byte pointers. Free at 88 plus one pointer ends at 96, the size of the
   fixed part, and CheckRecord looks for the first sub-record pointer at exactly that offset. */
static void CheckHeaderLayout(void) {
  CHECK(offsetof(ScanResultRecord, success) == 0);
  CHECK(offsetof(ScanResultRecord, detected) == 4);
  CHECK(offsetof(ScanResultRecord, filePath) == 8);
  CHECK(offsetof(ScanResultRecord, fileMd5) == 16);
  CHECK(offsetof(ScanResultRecord, fileSha1) == 24);
  CHECK(offsetof(ScanResultRecord, virusName) == 32);
  CHECK(offsetof(ScanResultRecord, mainName) == 40);
  CHECK(offsetof(ScanResultRecord, result) == 48);
  CHECK(offsetof(ScanResultRecord, scannerId) == 56);
  CHECK(offsetof(ScanResultRecord, subCount) == 60);
  CHECK(offsetof(ScanResultRecord, handleStatus) == 64);
  CHECK(offsetof(ScanResultRecord, errorCode) == 72);
  CHECK(offsetof(ScanResultRecord, GetProperty) == 80);
  CHECK(offsetof(ScanResultRecord, Free) == 88);
  CHECK(sizeof(ScanResultRecord) == 96);
  CHECK(offsetof(SubResultRecord, status) == 32);
  CHECK(offsetof(SubResultRecord, GetProperty) == 40);
  CHECK(sizeof(SubResultRecord) == 48);
}

static void CheckSubRecord(const void* sub) {
  const char* (*get_property)(SubResultRecord*, const char*);
  CHECK(TextAt(sub, 0, "inner.exe"));
  CHECK(TextAt(sub, 8, "Trojan.Member"));
  CHECK(TextAt(sub, 16, "Trojan"));
  CHECK(PointerAt(sub, 24) != NULL);
  /* 0x601 is the status that result_objects_test.cpp expects for the engine answer 0. */
  CHECK(U64At(sub, 32) == 0x601);
  /* The function pointer is taken from the record's bytes and called with the record itself as
     first argument, as a C host has to do. */
  memcpy(&get_property, (const unsigned char*)sub + 40, sizeof get_property);
  CHECK(get_property != NULL && get_property((SubResultRecord*)sub, "jz_file_type") == NULL);
}

static void CheckRecord(ScanResultRecord* record) {
  const char* (*get_property)(ScanResultRecord*, const char*);
  void (*free_record)(ScanResultRecord*);
  const char* file_type;
  /* Starts at 0 so that a missing property also fails the comparison with 77 instead of reading an
     unset variable. */
  int32_t type_id = 0;

  CHECK(U32At(record, 0) == 1);
  CHECK(U32At(record, 4) == 1);
  CHECK(TextAt(record, 8, "/data/a.zip"));
  CHECK(TextAt(record, 16, "0123456789abcdef0123456789abcdef"));
  CHECK(TextAt(record, 24, "0123456789abcdef0123456789abcdef01234567"));
  CHECK(TextAt(record, 32, "Trojan.Zip.A"));
  CHECK(TextAt(record, 40, "Trojan"));
  CHECK(PointerAt(record, 48) != NULL);
  CHECK(U32At(record, 56) == 2);
  CHECK(U32At(record, 60) == 1);
  CHECK(U64At(record, 64) == 0x501);
  CHECK(U64At(record, 72) == 0);

  memcpy(&get_property, (unsigned char*)record + 80, sizeof get_property);
  file_type = get_property(record, "jz_file_type");
  CHECK(file_type != NULL);
  /* The property is the raw bytes of a number, not text, so it is copied into an integer and must
     not be printed or compared as a string. */
  if (file_type != NULL) memcpy(&type_id, file_type, sizeof type_id);
  CHECK(type_id == 77);

  /* The count at offset 60 was checked to be 1, so only this one slot is read. */
  CHECK(PointerAt(record, 96) != NULL);
  if (PointerAt(record, 96) != NULL) CheckSubRecord(PointerAt(record, 96));

  /* Freeing comes last: neither the record nor its sub-record may be read after this call. */
  memcpy(&free_record, (unsigned char*)record + 88, sizeof free_record);
  free_record(record);
}

int main(void) {
  ScanResultRecord* record;
  CheckHeaderLayout();
  record = BuildSampleRecord();
  CHECK(record != NULL);
  /* CheckRecord frees the record, so it is already gone when EndSample takes the base library
     down. */
  if (record != NULL) CheckRecord(record);
  EndSample();
  if (failures == 0) printf("record layout as a C host reads it: ok\n");
  return failures == 0 ? 0 : 1;
}
