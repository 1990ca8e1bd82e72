// Requests to an initialised scan engine object over a recorded pipeline: which requests
// reach the scan manager, what the object answers itself, and the callbacks it passes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>

#include "answer_collector.h"
#include "api/jz_scan_engine_impl.h"
#include "scan_pipeline_double.h"
#include "standin_access.h"

namespace {

using pipeline_double::TheRecord;
using pipeline_double::TheSetup;
using testing_support::DeliverResult;
using testing_support::DeliveryCollector;

// Gives each test an initialised engine object of its own over the freshly reset double. The
// object is built as a member, before SetUp runs, so Init is the first call on it and comes after
// Reset has put the double in place.
class ScanEngineRequestsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
  }
  void SetUp() override {
    pipeline_double::Reset();
    const std::string sample = testing_support::kSdkRoot + "conf/jzsdk.ini";
    ASSERT_EQ(engine_->Init(sample.c_str()), 0);
  }
  // gtest runs this even when the assertion in SetUp failed, so the object is released in that
  // case too.
  void TearDown() override { engine_->Release(); }

  // Status and path of a result, which is released.
  static std::pair<long, std::string> Take(IJzResult* result) {
    // A null result becomes a pair that matches none of the expected ones, so a comparison fails
    // instead of crashing. Otherwise the path is copied into a string before Release, since its
    // text may not outlive the result.
    if (result == nullptr) return {-1, "<null>"};
    std::pair<long, std::string> seen{result->GetErrorCode(), result->GetFilePath()};
    result->Release();
    return seen;
  }

  CJzScanEngineImpl* engine_ = new CJzScanEngineImpl();
  // Seven letters and the closing zero. The double never reads the bytes, so a test may claim a
  // far larger length for it.
  const char buffer_[8] = "abcdefg";
};

// One request and what it should lead to: either the named scan manager call, or an answer by the
// object alone with this status and path.
struct KindCase {
  const char* name;
  uint32_t kind;
  uint64_t length;
  const char* scan_mgr_call;  // null: answered by the object itself
  long status;
  const char* path;
};

TEST_F(ScanEngineRequestsTest, RequestRecordsReachTheScanManagerOnlyWhenItCanTakeThem) {
  // The scan manager takes the length as an unsigned, so UINT32_MAX (4294967295) is the last one
  // passed on. One more is 2^32, which would be cut to 0, and 2^32 + 7 would be cut to 7 and look
  // like an ordinary small buffer. Both must be refused before the conversion.
  const KindCase cases[] = {
      {"path", JZ_SCAN_PATH, 0, "ScanMgrSyncScanFile", 0, "/data/a"},
      {"buffer", JZ_SCAN_BUFFER, 7, "ScanMgrSyncScanMem", 0, "mem"},
      {"largest buffer", JZ_SCAN_BUFFER, UINT32_MAX, "ScanMgrSyncScanMem", 0, "mem"},
      {"buffer of 4 GiB", JZ_SCAN_BUFFER, 1ull << 32, nullptr, JZ_STATUS_FAILED, "mem"},
      {"buffer above 4 GiB", JZ_SCAN_BUFFER, (1ull << 32) + 7, nullptr, JZ_STATUS_FAILED, "mem"},
      {"process", JZ_SCAN_PROCESS, 0, "ScanMgrSyncScan", 0, ""},
      {"stream", JZ_SCAN_STREAM, 0, nullptr, JZ_STATUS_NOT_IMPLEMENTED, "stream type"},
      {"unknown kind", 9, 0, nullptr, JZ_STATUS_NOT_IMPLEMENTED, "scan info"},
  };
  for (const KindCase& c : cases) {
    // Drops the calls made by Init and by the previous case, so the count below belongs to this
    // case. The setup and the engine object stay as they are.
    TheRecord().Clear();
    // Zeroes the record, so the stream and unknown kinds go in with an empty target.
    IJzScanInfo request{};
    request.kind = c.kind;
    request.length = c.length;
    if (c.kind == JZ_SCAN_PATH) request.target.path = "/data/a";
    if (c.kind == JZ_SCAN_BUFFER) request.target.buffer = buffer_;
    if (c.kind == JZ_SCAN_PROCESS) request.target.pid = 1234;
    auto [status, path] = Take(engine_->SyncScan(&request));
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
    std::vector<std::string> calls = TheRecord().Calls();
    if (c.scan_mgr_call != nullptr) {
      EXPECT_EQ(TheRecord().Count(c.scan_mgr_call), 1) << c.name;
    } else {
      // rfind with position 0 matches only at the start of the name, so this rejects calls of the
      // scan manager and allows others, such as LogScanResult.
      for (const std::string& call : calls)
        EXPECT_EQ(call.rfind("ScanMgr", 0), std::string::npos) << c.name;
    }
    if (c.kind == JZ_SCAN_BUFFER && c.scan_mgr_call != nullptr) {
      // The cast loses nothing, because only lengths up to UINT32_MAX get here.
      EXPECT_EQ(TheRecord().last_mem_length, static_cast<unsigned>(c.length)) << c.name;
    }
  }
  // A null request gives no result at all here, whereas the asynchronous form delivers a "scan
  // info" answer for it.
  EXPECT_EQ(engine_->SyncScan(nullptr), nullptr);
}

TEST_F(ScanEngineRequestsTest, StoppedScanningAnswersPathAndBufferScansWithStatus5) {
  // Set after Init, so the state has to be asked for at each request and not remembered from the
  // start.
  TheSetup().control_state = JZ_CONTROL_STOPPED;
  EXPECT_EQ(Take(engine_->SyncScanFile("/data/a", nullptr)),
            std::make_pair(long{JZ_STATUS_USER_STOPPED}, std::string("/data/a")));
  // The wide path comes back as UTF-8: the single character U+00E4 becomes the two bytes C3 A4.
  EXPECT_EQ(Take(engine_->SyncScanFileW(L"/data/\u00e4", nullptr)),
            std::make_pair(long{JZ_STATUS_USER_STOPPED}, std::string("/data/\xc3\xa4")));
  EXPECT_EQ(Take(engine_->SyncScanMem(buffer_, 7, nullptr)),
            std::make_pair(long{JZ_STATUS_USER_STOPPED}, std::string("mem")));
  EXPECT_EQ(TheRecord().Count("ScanMgrSyncScanFile"), 0);
  EXPECT_EQ(TheRecord().Count("ScanMgrSyncScanMem"), 0);
  // The refused scans are logged too, once for each of the three requests above.
  EXPECT_EQ(TheRecord().Count("LogScanResult"), 3);
}

TEST_F(ScanEngineRequestsTest, NullArgumentsNeverReachTheScanManagerAsNull) {
  // The path is replaced by an empty text and still passed on, and the double answers with that
  // path and success. A null buffer, in contrast, is refused by the object itself.
  EXPECT_EQ(Take(engine_->SyncScanFile(nullptr, nullptr)),
            std::make_pair(long{JZ_STATUS_SUCCESS}, std::string("")));  // scanned as ""
  EXPECT_EQ(Take(engine_->SyncScanMem(nullptr, 7, nullptr)),
            std::make_pair(long{JZ_STATUS_FAILED}, std::string("mem")));
  EXPECT_EQ(TheRecord().Count("ScanMgrSyncScanMem"), 0);
}

// Requests the front object refuses itself: the stream kind, an unknown kind, and a
// buffer request of `length` bytes over `buffer`.
struct RefusedRequests {
  // Sets only the fields that matter, and the rest stay zero. The requests are handed over by
  // address, so this object should be kept until the answers have arrived.
  RefusedRequests(const void* buffer, uint64_t length) {
    stream.kind = JZ_SCAN_STREAM;
    unknown.kind = 11;
    huge.kind = JZ_SCAN_BUFFER;
    huge.target.buffer = buffer;
    huge.length = length;
  }
  IJzScanInfo stream{};
  IJzScanInfo unknown{};
  IJzScanInfo huge{};
};

TEST_F(ScanEngineRequestsTest, AsynchronousRequestsTheScanManagerCannotTakeAreAnsweredOnce) {
  DeliveryCollector collector(4);
  // 2^33 cut to 32 bits would be 0, so a check made after the conversion would see an empty buffer
  // instead of a huge one.
  RefusedRequests refused(buffer_, 1ull << 33);
  engine_->ASyncScan(nullptr, DeliverResult, &collector);
  engine_->ASyncScan(&refused.stream, DeliverResult, &collector);
  engine_->ASyncScan(&refused.unknown, DeliverResult, &collector);
  engine_->ASyncScan(&refused.huge, DeliverResult, &collector);
  ASSERT_TRUE(collector.Wait());

  std::vector<testing_support::Delivered> answers = collector.All();
  ASSERT_EQ(answers.size(), 4u);
  // The answers may arrive in any order, and the null request and the unknown kind give equal
  // pairs. A multiset ignores the order but keeps both, where a set would hold 3 entries instead
  // of 4.
  std::multiset<std::pair<long, std::string>> seen;
  for (const testing_support::Delivered& answer : answers) {
    // The callback must come from another thread, so a caller is not called back in the middle of
    // its own request.
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    seen.insert({answer.status, answer.path});
  }
  const std::multiset<std::pair<long, std::string>> expected = {
      {JZ_STATUS_NOT_IMPLEMENTED, "scan info"},
      {JZ_STATUS_NOT_IMPLEMENTED, "stream type"},
      {JZ_STATUS_NOT_IMPLEMENTED, "scan info"},
      {JZ_STATUS_FAILED, "mem"}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(TheRecord().Count("ScanMgrASyncScanMem"), 0);
}

// The asynchronous requests an object answers itself: a null buffer, a null request, the
// stream kind, an unknown kind and a length of 4 GiB. Answers how many were answered.
size_t MakeSelfAnsweredRequests(CJzScanEngineImpl* engine, const void* buffer) {
  RefusedRequests refused(buffer, 1ull << 32);
  DeliveryCollector collector(5);
  engine->ASyncScanMem(nullptr, 7, nullptr, DeliverResult, &collector);
  engine->ASyncScan(nullptr, DeliverResult, &collector);
  engine->ASyncScan(&refused.stream, DeliverResult, &collector);
  engine->ASyncScan(&refused.unknown, DeliverResult, &collector);
  engine->ASyncScan(&refused.huge, DeliverResult, &collector);
  // Waits before returning, because the requests and the collector are locals that the answering
  // threads may still be using.
  EXPECT_TRUE(collector.Wait());
  return collector.All().size();
}

// Logged once each, as the synchronous twins are, by an object that holds the base
// library; an object never initialised logs nothing.
TEST_F(ScanEngineRequestsTest, SelfGivenAsynchronousAnswersAreLoggedOnceWhileTheBaseIsHeld) {
  // Exists beside the initialised engine_, so the pipeline is running while this object answers.
  // That it logs nothing shows that logging depends on the object's own Init.
  auto* idle = new CJzScanEngineImpl();
  EXPECT_EQ(MakeSelfAnsweredRequests(idle, buffer_), 5u);
  EXPECT_EQ(TheRecord().Count("LogScanResult"), 0);
  idle->Release();
  EXPECT_EQ(MakeSelfAnsweredRequests(engine_, buffer_), 5u);
  // Five in all, since the idle object added none. The count is read once the answers are in, so
  // each one has to be logged before it is delivered.
  EXPECT_EQ(TheRecord().Count("LogScanResult"), 5);
  EXPECT_EQ(TheRecord().Count("ScanMgrASyncScanMem"), 0);
}

TEST_F(ScanEngineRequestsTest, AsynchronousPathBufferAndProcessRequestsGoToTheScanManager) {
  DeliveryCollector collector(4);
  IJzScanInfo process{};
  process.kind = JZ_SCAN_PROCESS;
  process.target.pid = 77;
  engine_->ASyncScanFile("/data/a", nullptr, DeliverResult, &collector);
  engine_->ASyncScanFileW(L"/data/b", nullptr, DeliverResult, &collector);
  // Length 5 differs from the 7 used elsewhere, so the recorded length must have come from this
  // call.
  engine_->ASyncScanMem(buffer_, 5, nullptr, DeliverResult, &collector);
  engine_->ASyncScan(&process, DeliverResult, &collector);
  ASSERT_TRUE(collector.Wait());
  EXPECT_EQ(collector.All().size(), 4u);
  // The narrow and the wide path both arrive through the same scan manager call, hence 2.
  EXPECT_EQ(TheRecord().Count("ScanMgrASyncScanFile"), 2);
  EXPECT_EQ(TheRecord().Count("ScanMgrASyncScanMem"), 1);
  EXPECT_EQ(TheRecord().last_mem_length, 5u);
  EXPECT_EQ(TheRecord().Count("ScanMgrASyncScan"), 1);
}

TEST_F(ScanEngineRequestsTest, CallbacksAndStatesArePassedOnToTheControlStateAndScanManager) {
  struct Events : ISDKMainCallback {
    int OnEvent(unsigned, uint64_t, uint64_t) override { return 0; }
  } events;
  engine_->SetSDKCallBack(&events);
  // One call on the engine object has to reach two receivers, and each must get the same pointer.
  EXPECT_EQ(TheRecord().control_state_sdk_callback, &events);
  EXPECT_EQ(TheRecord().scan_mgr_sdk_callback, &events);
  engine_->SetControlState(JZ_CONTROL_STOPPED);
  EXPECT_EQ(TheRecord().last_state, JZ_CONTROL_STOPPED);
  engine_->SetProperty("jz_basic_version", "9");  // no effect
  // Null shows that the host cannot store a property this way. No update manager runs here that
  // could have set the version itself.
  EXPECT_EQ(engine_->GetProperty("jz_basic_version"), nullptr);
}

}  // namespace
