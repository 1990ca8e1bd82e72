// The exported handling and file-type functions over recorded handling and recognition
// objects: forwarding, the refresh of the host's record, the callback contexts, and the
// answers without an object.
#include <gtest/gtest.h>

#include <string>

#include "api/result/jz_result_impl.h"
#include "api/result/jz_sub_result_impl.h"
#include "api/scan_result_record.h"
#include "base_library_suite.h"
#include "jzsdk/jzsdk.h"
#include "scan_pipeline_double.h"

namespace {

using pipeline_double::TheSetup;

// Both handling ids reach the same object: the tests create it under one id and initialise or
// release it under the other.
const JzInterfaceId kHandleId = JZ_IID_HANDLE;
const JzInterfaceId kHandleExId = JZ_IID_HANDLE_EX;
const JzInterfaceId kRecognitionId = JZ_IID_FILE_RECOGNITION;

constexpr long kHandled = JZ_STATUS_HANDLE_SUCCESS;
constexpr long kMemberHandled = JZ_STATUS_SUB_HANDLE_SUCCESS;

// These counts run on across tests and TearDown also raises them, so a test reads the value first
// and expects exactly one more.
int handle_objects_released = 0;
int recognition_objects_released = 0;

// Handles every result at once: the result and each member become "handled".
class RecordedHandle : public IJzHandleEx {
 public:
  long Init() override { return 0; }
  void Release() override {
    ++handle_objects_released;
    delete this;
  }
  // The cast holds because the results handled here come from CreateJzResult. A member's return
  // value of 0 is what the host's record later shows as kMemberHandled.
  long SyncHandle(IJzResult* result) override {
    auto* impl = static_cast<JzResultImpl*>(result);
    impl->SetHandleStatus(kHandled);
    for (JzSubResultImpl* sub : impl->SubResults()) sub->SetHandleRet(0);
    return 0;
  }
  // Calls back on the caller's thread before returning, so the tests can check a delivery without
  // waiting.
  void ASyncHandle(IJzResult* result, JzResultCallback fn, void* user) override {
    SyncHandle(result);
    fn(result, user);
  }
  IJzResult* SyncHandleFile(const char* path) override {
    return CreateJzResult(path, true, 0, "virus", "main");
  }
  // The wide path is dropped for a fixed text, which marks a result as having come through a wide
  // entry point.
  IJzResult* SyncHandleFileW(const wchar_t*) override { return SyncHandleFile("wide"); }
  void ASyncHandleFile(const char* path, JzResultCallback fn, void* user) override {
    fn(SyncHandleFile(path), user);
  }
  void ASyncHandleFileW(const wchar_t*, JzResultCallback fn, void* user) override {
    fn(SyncHandleFile("wide"), user);
  }
};

// Knows one type per query kind; its Init fails, which the Init export ignores.
class RecordedRecognition : public IJZFileRecognition {
 public:
  bool Init() override { return false; }
  int GetFileType(const char*) override { return 11; }
  int GetFileTypeW(const wchar_t*) override { return 12; }
  // Echoes the length, so an answer of 3 for a 3-byte buffer shows that the export passed the
  // length on.
  int GetBufferType(const void*, unsigned length) override { return static_cast<int>(length); }
  void Release() override {
    ++recognition_objects_released;
    delete this;
  }
};

IJzHandleEx* MakeHandle() { return new RecordedHandle(); }
IJZFileRecognition* MakeRecognition() { return new RecordedRecognition(); }

// A record of a detected container with two members, as a scan hands it to the host.
ScanResultRecord* ScannedContainer() {
  JzResultImpl* result = CreateJzResult("/data/box.zip", true, 0, "virus", "main");
  if (result == nullptr) return nullptr;
  // The members are added before the record is made, so that it is built with both: subCount and
  // the member array come from this list.
  for (const char* name : {"a.exe", "b.exe"})
    result->SubResults().push_back(CreateJzSubResult(name, "virus", "main"));
  return CreateScanResultRecord(result);
}

// Keeps the total of calls but only the latest record, and owns none: a test that receives a new
// record must free it.
struct Delivery {
  int calls = 0;
  ScanResultRecord* record = nullptr;
  static void Deliver(ScanResultRecord* record, void* user) {
    auto* self = static_cast<Delivery*>(user);
    ++self->calls;
    self->record = record;
  }
};

// Results and their members live in the memory pool, so the base library is up.
class ExportsForwardingTest : public testing_support::BaseLibrarySuite {
 protected:
  void SetUp() override { pipeline_double::Reset(); }
  // The exports keep their object between calls, so one left behind would serve the next test.
  // Some tests arrive here with no object of a kind, and Release has to accept that.
  void TearDown() override {
    Release(&kHandleId);
    Release(&kRecognitionId);
  }
};

TEST_F(ExportsForwardingTest, WithoutAHandlingObjectEveryHandlingExportAnswersAtOnce) {
  EXPECT_EQ(GetInstance(&kHandleId), 0);  // the object could not be made
  EXPECT_EQ(Init(&kHandleId, nullptr), 1);
  ScanResultRecord* record = ScannedContainer();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(SyncHandle(record), 1);
  EXPECT_EQ(record->handleStatus, JZ_STATUS_NOT_HANDLED);
  Delivery delivery;
  ASyncHandle(record, Delivery::Deliver, &delivery);
  EXPECT_EQ(delivery.calls, 1);
  EXPECT_EQ(delivery.record, record);  // the host's own record, unchanged
  // A request by path has no host record to give back, so both callbacks bring null and the count
  // goes from 1 to 3.
  ASyncHandleFileA("/data/a", Delivery::Deliver, &delivery);
  ASyncHandleFileW(L"/data/a", Delivery::Deliver, &delivery);
  EXPECT_EQ(delivery.calls, 3);
  EXPECT_EQ(delivery.record, nullptr);
  EXPECT_EQ(SyncHandleFileA("/data/a"), nullptr);
  EXPECT_EQ(SyncHandleFileW(L"/data/a"), nullptr);
  // Starts out non-null, so the null found afterwards must have been written by the failing
  // CreateInstance.
  void* out = &delivery;
  EXPECT_EQ(CreateInstance(&kHandleExId, &out), 1);
  EXPECT_EQ(out, nullptr);
  record->Free(record);
}

// The recorded object changes only the library's result, never the host's record. A handled status
// in the record therefore proves that the export copied it back, for the container and for each
// member.
TEST_F(ExportsForwardingTest, HandlingByRecordRefreshesTheHostsRecordInPlace) {
  TheSetup().make_handle = MakeHandle;
  ASSERT_EQ(GetInstance(&kHandleExId), 0);
  EXPECT_EQ(Init(&kHandleId, nullptr), 0);
  ScanResultRecord* record = ScannedContainer();
  ASSERT_NE(record, nullptr);
  // Kept to compare the pointer itself, not the text: a host may still hold it after handling.
  char* path = record->filePath;
  EXPECT_EQ(SyncHandle(record), 0);
  EXPECT_EQ(record->handleStatus, kHandled);
  for (uint32_t i = 0; i < record->subCount; ++i)
    EXPECT_EQ(ScanResultRecordSubResults(record)[i]->status, kMemberHandled);
  EXPECT_EQ(record->filePath, path);  // texts are not rebuilt
  record->Free(record);

  // A fresh record is needed because the first already reads as handled, which would hide a
  // missing refresh on the asynchronous way.
  record = ScannedContainer();
  Delivery delivery;
  ASyncHandle(record, Delivery::Deliver, &delivery);
  EXPECT_EQ(delivery.calls, 1);
  EXPECT_EQ(delivery.record, record);
  EXPECT_EQ(record->handleStatus, kHandled);
  EXPECT_EQ(ScanResultRecordSubResults(record)[1]->status, kMemberHandled);
  record->Free(record);

  ASyncHandle(nullptr, Delivery::Deliver, &delivery);  // a null record goes straight back
  EXPECT_EQ(delivery.calls, 2);
  EXPECT_EQ(delivery.record, nullptr);
  EXPECT_EQ(SyncHandle(nullptr), 1);
}

// With no record passed in, the export builds one from the result the object returns, and the
// caller must free it.
TEST_F(ExportsForwardingTest, HandlingByPathAnswersWithNewRecords) {
  TheSetup().make_handle = MakeHandle;
  ASSERT_EQ(GetInstance(&kHandleId), 0);
  ScanResultRecord* record = SyncHandleFileA("/data/a");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->filePath, "/data/a");
  EXPECT_EQ(record->detected, 1);
  record->Free(record);
  Delivery delivery;
  // The record's path reads "wide" rather than "/data/w", so the request went to the wide method
  // and was not converted and sent to the narrow one.
  ASyncHandleFileW(L"/data/w", Delivery::Deliver, &delivery);
  ASSERT_EQ(delivery.calls, 1);
  ASSERT_NE(delivery.record, nullptr);
  EXPECT_STREQ(delivery.record->filePath, "wide");
  delivery.record->Free(delivery.record);

  const int released = handle_objects_released;
  Release(&kHandleExId);
  EXPECT_EQ(handle_objects_released, released + 1);
  EXPECT_EQ(SyncHandleFileA("/data/a"), nullptr);  // the kind is absent again
}

// CreateInstance gives the caller an object of its own, while GetInstance sets the one that the
// exports use. Only the first is called here, so a request by path still finds nothing.
TEST_F(ExportsForwardingTest, PrivateHandlingObjectsAreRegisteredNowhere) {
  TheSetup().make_handle = MakeHandle;
  void* out = nullptr;
  ASSERT_EQ(CreateInstance(&kHandleId, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(SyncHandleFileA("/data/a"), nullptr);  // the exports reach no private object
  // The caller ends a private object itself, since Release by id in TearDown does not reach it.
  static_cast<IJzHandleEx*>(out)->Release();
  // The factory is still set, so the refusal comes from the null out pointer alone.
  EXPECT_EQ(CreateInstance(&kHandleId, nullptr), 1);
}

// The answers 11, 12 and the buffer length differ from each other and from -1, so each check also
// tells which method the export called.
TEST_F(ExportsForwardingTest, FileTypeQueriesGoToTheRecognitionObjectWhenThereIsOne) {
  EXPECT_EQ(Init(&kRecognitionId, nullptr), 0);  // also without an object
  EXPECT_EQ(GetFileTypeA("/data/a"), -1);
  EXPECT_EQ(GetFileTypeW(L"/data/a"), -1);
  EXPECT_EQ(GetFileTypeMem("abc", 3), -1);

  // Set only now, so that the queries above ran without an object and answered -1.
  TheSetup().make_recognition = MakeRecognition;
  ASSERT_EQ(GetInstance(&kRecognitionId), 0);
  EXPECT_EQ(Init(&kRecognitionId, nullptr), 0);  // its failed start-up is not passed on
  EXPECT_EQ(GetFileTypeA("/data/a"), 11);
  EXPECT_EQ(GetFileTypeW(L"/data/a"), 12);
  EXPECT_EQ(GetFileTypeMem("abc", 3), 3);
  const int released = recognition_objects_released;
  Release(&kRecognitionId);
  EXPECT_EQ(recognition_objects_released, released + 1);
  // The same query gave 3 a moment ago: after the release the export is back to its answer without
  // an object and does not touch the deleted one.
  EXPECT_EQ(GetFileTypeMem("abc", 3), -1);
}

}  // namespace
