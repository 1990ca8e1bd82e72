// The exported functions of build/sdk/libjzsdk.so before any Init: object codes by kind of
// id, the answers of an uninitialised scan engine (synchronous and asynchronous), the
// answers without objects, the status texts, and that none of it keeps a later Init from
// bringing the library up from its own directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "../api/status_text_cases.h"
#include "jzsdk_library.h"
#include "record_collector.h"
#include "standin_access.h"

namespace {

using e2e::Delivered;
using e2e::DeliverRecord;
using e2e::DeliveryCollector;
using e2e::Take;

// The library object is a function-local static, so it is built at the first call and then shared
// by the tests of this process. Objects that one test registers would therefore still be there for
// the next one, which is why the fixture releases them.
e2e::JzsdkLibrary& Library() {
  static e2e::JzsdkLibrary library(testing_support::kSdkRoot + "libjzsdk.so");
  return library;
}

class BeforeInitTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test calls an export that could
  // not be found.
  void SetUp() override { ASSERT_EQ(Library().Missing(), ""); }
  void TearDown() override {
    // One id per kind of object is enough, since either engine id releases the same engine.
    // Releasing an id with no object does nothing, so tests may already have released theirs.
    for (const JzInterfaceId* id : {&e2e::kScanEngineId, &e2e::kHandleId, &e2e::kRecognitionId})
      lib.Release(id);
  }
  e2e::JzsdkLibrary& lib = Library();
};

// One row per id, holding the expected return code of each object function.
struct IdCase {
  const char* name;
  const JzInterfaceId* id;
  int get_instance;
  int create_instance;  // 0 an object, 1 none could be made, 3 unknown id
  // Expected from Init with a null path right after the id was released. Recognition answers 0
  // even then, the other ids 1.
  long init_without_object;
  void (*release)(void* object);  // how a made object is given back
};

// The void pointer must be cast back to the interface of its kind before Release is called. Both
// engine ids share this function, and both handling ids share the next.
void ReleaseEngine(void* object) { static_cast<IJzScanEngineEx*>(object)->Release(); }
void ReleaseHandle(void* object) { static_cast<IJzHandleEx*>(object)->Release(); }
void ReleaseRecognition(void* object) { static_cast<IJZFileRecognition*>(object)->Release(); }

TEST_F(BeforeInitTest, ObjectFunctionsAnswerByKindOfId) {
  const IdCase cases[] = {
      {"engine", &e2e::kScanEngineId, 0, 0, 1, ReleaseEngine},
      {"engine ex", &e2e::kScanEngineExId, 0, 0, 1, ReleaseEngine},
      {"handling", &e2e::kHandleId, 0, 0, 1, ReleaseHandle},
      {"handling ex", &e2e::kHandleExId, 0, 0, 1, ReleaseHandle},
      {"recognition", &e2e::kRecognitionId, 0, 0, 0, ReleaseRecognition},
      {"unknown", &e2e::kUnknownId, 3, 3, 1, nullptr},
      {"missing", nullptr, 3, 3, 1, nullptr},
  };
  for (const IdCase& c : cases) {
    // Init has to find no object for this id, otherwise the expected code would not apply.
    lib.Release(c.id);
    EXPECT_EQ(lib.Init(c.id, nullptr), c.init_without_object) << c.name;
    // The address of this local marks an out pointer nobody wrote to. A made object replaces it
    // with another non-null pointer, while an unknown or null id must leave it as it was.
    int untouched = 0;
    void* out = &untouched;
    EXPECT_EQ(lib.CreateInstance(c.id, &out), c.create_instance) << c.name;
    if (c.create_instance == 0) {
      ASSERT_NE(out, nullptr) << c.name;
      c.release(out);
    } else if (c.create_instance == 1) {
      EXPECT_EQ(out, nullptr) << c.name;
    } else {
      EXPECT_EQ(out, &untouched) << c.name;
    }
    EXPECT_EQ(lib.GetInstance(c.id), c.get_instance) << c.name;
    // The second call finds the object already registered and must give the same code as the
    // first.
    EXPECT_EQ(lib.GetInstance(c.id), c.get_instance) << c.name;
    lib.Release(c.id);
    lib.Release(c.id);  // already absent: nothing happens
  }
  // A private object from CreateInstance is registered nowhere.
  void* out = nullptr;
  ASSERT_EQ(lib.CreateInstance(&e2e::kScanEngineId, &out), 0);
  // The private engine still exists here, yet the exported scan finds none and returns null.
  EXPECT_EQ(lib.SyncScanFileA("/data/a", nullptr), nullptr);
  static_cast<IJzScanEngineEx*>(out)->Release();
  EXPECT_EQ(lib.CreateInstance(&e2e::kScanEngineId, nullptr), 1);
}

TEST_F(BeforeInitTest, BothEngineIdsSelectTheOneProcessWideEngine) {
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineExId), 0);
  EXPECT_EQ(Take(lib.SyncScanFileA("/data/a", nullptr)).first, JZ_STATUS_INIT_FAILURE);
  // Two GetInstance calls came before, but this single release removes the engine: calls are not
  // counted per id.
  lib.Release(&e2e::kScanEngineExId);  // either id releases it
  EXPECT_EQ(lib.SyncScanFileA("/data/a", nullptr), nullptr);
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineExId), 0);  // a fresh, uninitialised one
  EXPECT_EQ(Take(lib.SyncScanFileA("/data/a", nullptr)).first, JZ_STATUS_INIT_FAILURE);
}

TEST_F(BeforeInitTest, SynchronousScansAreAnsweredWithInitialisationFailure) {
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  ScanResultRecord* record = lib.SyncScanFileA("/data/a.exe", nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->success, 0);
  EXPECT_EQ(record->detected, 0);
  EXPECT_STREQ(record->filePath, "/data/a.exe");
  EXPECT_EQ(record->fileMd5, nullptr);
  EXPECT_EQ(record->virusName, nullptr);
  EXPECT_EQ(record->mainName, nullptr);
  EXPECT_EQ(record->subCount, 0u);
  EXPECT_EQ(record->handleStatus, JZ_STATUS_NOT_HANDLED);
  EXPECT_EQ(record->errorCode, JZ_STATUS_INIT_FAILURE);
  EXPECT_STREQ(lib.GetErrorString(record->errorCode), "Initialization failure");
  // The record is given back through its own function pointer, after the last read of its fields
  // and strings.
  record->Free(record);

  using Seen = std::pair<long, std::string>;
  // The wide path comes back as UTF-8: U+00E4 becomes C3 A4 and U+4E2D becomes E4 B8 AD.
  EXPECT_EQ(Take(lib.SyncScanFileW(L"/data/\u00e4\u4e2d", nullptr)),
            Seen(JZ_STATUS_INIT_FAILURE, "/data/\xc3\xa4\xe4\xb8\xad"));
  // U+DCE9 stands for the byte 0xE9 of a name that is not UTF-8.
  EXPECT_EQ(Take(lib.SyncScanFileW(L"/data/caf\xDCE9.com", nullptr)),
            Seen(JZ_STATUS_INIT_FAILURE, "/data/caf\xe9.com"));
  EXPECT_EQ(Take(lib.SyncScanMem("abc", 3, nullptr)), Seen(JZ_STATUS_INIT_FAILURE, "mem"));
  // A null buffer with a non-zero length gets the same answer as a real one while the engine is
  // uninitialised.
  EXPECT_EQ(Take(lib.SyncScanMem(nullptr, 3, nullptr)), Seen(JZ_STATUS_INIT_FAILURE, "mem"));
  EXPECT_EQ(Take(lib.SyncScanFileA(nullptr, nullptr)), Seen(JZ_STATUS_INIT_FAILURE, "<null>"));
  EXPECT_EQ(lib.GetProperty("jz_basic_version"), nullptr);
}

// A request and the status and path expected in its answer, used by both the synchronous and the
// asynchronous test.
struct StreamCase {
  const char* name;
  uint32_t kind;
  uint64_t length;
  long status;
  const char* path;
};

const char kBuffer[] = "buffer";

IJzScanInfo Request(const StreamCase& c) {
  // Value initialisation leaves the target zeroed for the kinds that set none below, the stream
  // and the unknown kind.
  IJzScanInfo request{};
  request.kind = c.kind;
  request.length = c.length;
  if (c.kind == JZ_SCAN_PATH) request.target.path = "/data/s";
  if (c.kind == JZ_SCAN_BUFFER) request.target.buffer = kBuffer;
  if (c.kind == JZ_SCAN_PROCESS) request.target.pid = 1;
  return request;
}

// 1ull << 32 is 4294967296, one more than 32 bits can hold. That row expects JZ_STATUS_FAILED
// instead of the initialisation failure, so the length is judged first. It also has to be refused
// unread, because the buffer behind it has only 7 bytes.
const StreamCase kStreamCases[] = {
    {"path", JZ_SCAN_PATH, 0, JZ_STATUS_INIT_FAILURE, "/data/s"},
    {"buffer", JZ_SCAN_BUFFER, 6, JZ_STATUS_INIT_FAILURE, "mem"},
    {"buffer above 4 GiB - 1", JZ_SCAN_BUFFER, 1ull << 32, JZ_STATUS_FAILED, "mem"},
    {"process", JZ_SCAN_PROCESS, 0, JZ_STATUS_INIT_FAILURE, "<null>"},
    {"stream", JZ_SCAN_STREAM, 0, JZ_STATUS_NOT_IMPLEMENTED, "stream type"},
    {"unknown kind", 9, 0, JZ_STATUS_NOT_IMPLEMENTED, "scan info"},
};

TEST_F(BeforeInitTest, RequestRecordsAreAnsweredByKind) {
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  for (const StreamCase& c : kStreamCases) {
    IJzScanInfo request = Request(c);
    EXPECT_EQ(Take(lib.SyncScanStream(&request)), std::make_pair(c.status, std::string(c.path)))
        << c.name;
  }
  // A null request yields no record here, whereas the asynchronous call answers it with "scan
  // info".
  EXPECT_EQ(lib.SyncScanStream(nullptr), nullptr);
}

TEST_F(BeforeInitTest, AsynchronousScansAreAnsweredOnceEachOnAnotherThread) {
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  constexpr size_t kStreamCount = sizeof(kStreamCases) / sizeof(kStreamCases[0]);
  // Four single calls plus the six table rows make 10 deliveries. The request without a callback
  // is not counted.
  DeliveryCollector collector(4 + kStreamCount);
  // Answers may arrive in any order, and some are equal: "mem" with the initialisation failure and
  // "scan info" are each expected twice. A plain set would hide a lost duplicate.
  std::multiset<std::pair<long, std::string>> expected;

  char path[] = "/data/async-a";
  lib.ASyncScanFileA(path, nullptr, DeliverRecord, &collector);
  std::memset(path, 'x', sizeof(path) - 1);  // the answer keeps its own copy
  expected.insert({JZ_STATUS_INIT_FAILURE, "/data/async-a"});
  lib.ASyncScanFileW(L"/data/\u00e4", nullptr, DeliverRecord, &collector);
  expected.insert({JZ_STATUS_INIT_FAILURE, "/data/\xc3\xa4"});
  lib.ASyncScanMem("abc", 3, nullptr, DeliverRecord, &collector);
  expected.insert({JZ_STATUS_INIT_FAILURE, "mem"});
  lib.ASyncScanStream(nullptr, DeliverRecord, &collector);
  expected.insert({JZ_STATUS_NOT_IMPLEMENTED, "scan info"});
  for (const StreamCase& c : kStreamCases) {
    // The request lives for one loop pass only and may be gone before its answer is delivered.
    IJzScanInfo request = Request(c);
    lib.ASyncScanStream(&request, DeliverRecord, &collector);
    expected.insert({c.status, c.path});
  }
  lib.ASyncScanFileA("/data/nobody", nullptr, nullptr, nullptr);  // answered into nothing
  ASSERT_TRUE(collector.Wait());

  // Reading the collector only after this release means a surplus answer that arrives late is
  // still seen.
  lib.Release(&e2e::kScanEngineId);  // the last release waits for the answer threads
  std::multiset<std::pair<long, std::string>> seen;
  for (const Delivered& d : collector.All()) {
    EXPECT_TRUE(d.has_answer);
    EXPECT_NE(d.thread, std::this_thread::get_id());
    seen.insert({d.status, d.path});
  }
  EXPECT_EQ(seen, expected);  // each request exactly once
}

TEST_F(BeforeInitTest, WithoutObjectsTheExportsAnswerAtOnceOnTheCallersThread) {
  // Five of the calls below pass a callback.
  DeliveryCollector collector(5);
  EXPECT_EQ(lib.SyncScanFileA("/data/a", nullptr), nullptr);
  EXPECT_EQ(lib.SyncScanFileW(L"/data/a", nullptr), nullptr);
  EXPECT_EQ(lib.SyncScanMem("abc", 3, nullptr), nullptr);
  EXPECT_EQ(lib.SyncScanStream(nullptr), nullptr);
  lib.ASyncScanFileA("/data/a", nullptr, DeliverRecord, &collector);
  lib.ASyncScanMem("abc", 3, nullptr, DeliverRecord, &collector);
  lib.ASyncScanMem("abc", 3, nullptr, nullptr, nullptr);  // no callback: nothing at all
  lib.ASyncHandle(nullptr, DeliverRecord, &collector);
  lib.ASyncHandleFileA("/data/a", DeliverRecord, &collector);
  lib.ASyncHandleFileW(L"/data/a", DeliverRecord, &collector);
  std::vector<Delivered> all = collector.All();  // already here: no waiting
  ASSERT_EQ(all.size(), 5u);
  for (const Delivered& d : all) {
    EXPECT_FALSE(d.has_answer);
    EXPECT_EQ(d.thread, std::this_thread::get_id());
  }
  // This one returns a code, while the two file variants return a null record.
  EXPECT_EQ(lib.SyncHandle(nullptr), 1);
  EXPECT_EQ(lib.SyncHandleFileA("/data/a"), nullptr);
  EXPECT_EQ(lib.SyncHandleFileW(L"/data/a"), nullptr);
  EXPECT_EQ(lib.GetFileTypeA("/data/a"), -1);
  EXPECT_EQ(lib.GetFileTypeW(L"/data/a"), -1);
  EXPECT_EQ(lib.GetFileTypeMem("abc", 3), -1);
  EXPECT_EQ(lib.GetProperty("jz_basic_version"), nullptr);
  // Without an engine the text is an empty string, not null.
  const char* text = lib.GetErrorString(0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  // The setters return nothing to compare; the calls only have to come back without an object to
  // act on.
  lib.SetProperty("a", "b");
  lib.SetControlState(JZ_CONTROL_STOPPED);
  lib.SetSDKCallBack(nullptr);
  lib.SetUpdateCallBack(nullptr);
}

TEST_F(BeforeInitTest, GetErrorStringGivesTheTextOfEveryStatus) {
  // The texts need an engine, since without one the answer is empty.
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  for (const testing_support::StatusTextCase& c : testing_support::kStatusTextCases)
    EXPECT_STREQ(lib.GetErrorString(c.code), c.text) << c.code;
}

TEST_F(BeforeInitTest, RequestsBeforeInitLeaveNothingThatKeepsInitFromTheOwnDirectory) {
  testing_support::StandIn hullbase("libhullbase.so");
  // Both counts are taken before any request and later compared as differences, so starts and
  // stops of earlier tests do not matter.
  const int starts = hullbase.Count("runtime.start");
  const int stops = hullbase.Count("runtime.stop");
  // The last argument overwrites an existing value. This plants a foreign root that Init must
  // replace with the library's own directory.
  setenv("NRX_SDKROOTPATH", "/opt/elsewhere/", 1);
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  DeliveryCollector collector(2);
  Take(lib.SyncScanFileW(L"/data/w", nullptr));
  Take(lib.SyncScanMem("abc", 3, nullptr));
  lib.ASyncScanFileW(L"/data/w", nullptr, DeliverRecord, &collector);
  lib.ASyncScanStream(nullptr, DeliverRecord, &collector);
  // Both asynchronous answers must be in before the start count is checked, or a late one could
  // touch the base library unnoticed.
  ASSERT_TRUE(collector.Wait());
  EXPECT_EQ(hullbase.Count("runtime.start"), starts);  // the base library was not touched

  const std::string sample = testing_support::kSdkRoot + "conf/jzsdk.ini";
  EXPECT_EQ(lib.Init(&e2e::kScanEngineId, sample.c_str()), 0);
  EXPECT_STREQ(std::getenv("NRX_SDKROOTPATH"), testing_support::kSdkRoot.c_str());
  EXPECT_EQ(hullbase.Count("runtime.start"), starts + 1);
  // The same export that answered with an initialisation failure before Init now succeeds.
  EXPECT_EQ(Take(lib.SyncScanMem("clean bytes", 11, nullptr)).first, JZ_STATUS_SUCCESS);
  lib.Release(&e2e::kScanEngineId);
  // Releasing the initialised engine stops the runtime once, matching the one start.
  EXPECT_EQ(hullbase.Count("runtime.stop"), stops + 1);
}

}  // namespace
