// Work in flight through libjzsdk.so: control state 2 stops it (every request answered
// exactly once, status 5 for what was stopped, never "clean" for an item a stop cut off),
// control state 1 lets scanning go on, and "max_scantasklimit" holds the host's thread
// until a request in flight has completed. The engines are slowed only so that work is
// still in flight when the test acts; what the test asserts never depends on the time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pipeline_root.h"
#include "scan_answers.h"
#include "scan_entries.h"

namespace {

using e2e::AsyncRequests;

const std::string kClean = "nothing to see here";

class PipelineStopTest : public e2e::PipelineTest {
 protected:
  // Waits until the journal holds a line starting with `prefix`.
  bool WaitForLine(const std::string& prefix) {
    return root.WaitForJournal([&](const std::vector<std::string>& lines) {
      for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) return true;
      }
      return false;
    });
  }
  size_t Count(const std::string& prefix) const {
    return root.JournalLinesStartingWith(prefix).size();
  }
  void ExpectEachAnsweredOnce(AsyncRequests& requests) {
    for (int i = 0; i < static_cast<int>(requests.size()); ++i)
      EXPECT_EQ(requests.TimesAnswered(i), 1) << i;
  }
};

// One scan thread; the first item sleeps in the local engine while the rest wait behind it.
// After the stop no engine scan begins, so every clean answer is an item whose local scan
// ran, and at most the one scan in the engine at the stop was cut short.
TEST_F(PipelineStopTest, AStopAnswersTheWorkInFlightWith5AndResumingScansAgain) {
  Start({{"workerthread", "1"}}, {0, 1000});
  constexpr int kRequests = 6;
  AsyncRequests requests(kRequests);
  for (int i = 0; i < kRequests; ++i) {
    lib.ASyncScanMem(kClean.data(), kClean.size(), nullptr, AsyncRequests::Deliver,
                     requests.User(i));
  }
  ASSERT_TRUE(WaitForLine("local scan "));
  lib.SetControlState(JZ_CONTROL_STOPPED);

  // While stopped, new requests are answered 5 at once, synchronous ones too.
  EXPECT_EQ(
      e2e::ReadAnswer(lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr)).status,
      JZ_STATUS_USER_STOPPED);
  AsyncRequests while_stopped(1);
  lib.ASyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr, AsyncRequests::Deliver,
                   while_stopped.User(0));
  ASSERT_TRUE(while_stopped.WaitForAll());
  EXPECT_EQ(while_stopped.InArrivalOrder()[0].second.status, JZ_STATUS_USER_STOPPED);

  ASSERT_TRUE(requests.WaitForAll());
  size_t clean = 0, stopped = 0;
  for (const auto& [index, answer] : requests.InArrivalOrder()) {
    EXPECT_TRUE(answer.status == JZ_STATUS_SUCCESS || answer.status == JZ_STATUS_USER_STOPPED)
        << index << ": " << answer.status;
    clean += answer.status == JZ_STATUS_SUCCESS ? 1 : 0;
    stopped += answer.status == JZ_STATUS_USER_STOPPED ? 1 : 0;
    EXPECT_FALSE(answer.detected) << index;
  }
  EXPECT_GE(stopped, 1u);
  const size_t local_scans = Count("local scan ");
  EXPECT_LE(clean, local_scans);
  EXPECT_LE(local_scans, clean + 1);

  lib.SetControlState(JZ_CONTROL_SCANNING);
  const e2e::Answer resumed = e2e::AwaitOne([&](AsyncRequests& r) {
    lib.ASyncScanMem(e2e::kSignature.data(), e2e::kSignature.size(), nullptr,
                     AsyncRequests::Deliver, r.User(0));
  });
  EXPECT_EQ(resumed.status, JZ_STATUS_SUCCESS);
  EXPECT_TRUE(resumed.detected);
  EXPECT_EQ(
      e2e::ReadAnswer(lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr)).status,
      JZ_STATUS_SUCCESS);
  ExpectEachAnsweredOnce(requests);
  ExpectEachAnsweredOnce(while_stopped);
}

// The local engine is the only engine, so the scan a stop cuts off is the item's last
// step: there is no later step to answer the stop, and the test file must not come back as
// clean, synchronously or not.
TEST_F(PipelineStopTest, AStopDuringAnItemsLastEngineScanAnswersIt5) {
  for (const bool async : {false, true}) {
    SCOPED_TRACE(async ? "asynchronous" : "synchronous");
    Start({{"workerthread", "1"}, {"usecloudquery", "0"}}, {0, 1000});
    AsyncRequests requests(1);
    e2e::Answer sync_answer;
    std::thread host([&] {
      if (async) {
        lib.ASyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr, AsyncRequests::Deliver,
                         requests.User(0));
      } else {
        sync_answer =
            e2e::ReadAnswer(lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr));
      }
    });
    ASSERT_TRUE(WaitForLine("local scan "));
    lib.SetControlState(JZ_CONTROL_STOPPED);
    host.join();
    if (async) {
      ASSERT_TRUE(requests.WaitForAll());
      EXPECT_EQ(requests.InArrivalOrder()[0].second.status, JZ_STATUS_USER_STOPPED);
      ExpectEachAnsweredOnce(requests);
    } else {
      EXPECT_EQ(sync_answer.status, JZ_STATUS_USER_STOPPED);
    }
    lib.SetControlState(JZ_CONTROL_SCANNING);
    lib.Release(&e2e::kScanEngineId);
  }
}

// The cloud engine is the only engine, so its batch is the items' last step: items whose
// batch a stop cut off must be answered 5, not as clean.
TEST_F(PipelineStopTest, AStopDuringACloudBatchAnswersItsItems5NeverClean) {
  constexpr int kCloudDelayMs = 2000;
  Start({{"use_yak", "0"}, {"max_batchquery_limit", "5"}}, {kCloudDelayMs, 0});
  constexpr int kRequests = 5;
  AsyncRequests requests(kRequests);
  std::vector<std::string> contents;
  for (int i = 0; i < kRequests; ++i) contents.push_back(kClean + std::to_string(i));
  for (int i = 0; i < kRequests; ++i) {
    lib.ASyncScanMem(contents[i].data(), contents[i].size(), nullptr, AsyncRequests::Deliver,
                     requests.User(i));
  }
  ASSERT_TRUE(WaitForLine("cloud scan "));
  const auto seen = std::chrono::steady_clock::now();
  const size_t answered_before = requests.InArrivalOrder().size();
  // The stop must come while the first batch is still in the engine; only a machine that
  // stalled for most of the delay misses that. (The stop itself waits for the batch.)
  const bool in_time = answered_before == 0 && std::chrono::steady_clock::now() - seen <
                                                   std::chrono::milliseconds(kCloudDelayMs / 2);
  lib.SetControlState(JZ_CONTROL_STOPPED);
  if (!in_time) {
    ASSERT_TRUE(requests.WaitForAll());
    GTEST_SKIP() << "the stop came after the cloud batch had ended";
  }
  ASSERT_TRUE(requests.WaitForAll());
  for (const auto& [index, answer] : requests.InArrivalOrder()) {
    EXPECT_EQ(answer.status, JZ_STATUS_USER_STOPPED) << index;
    EXPECT_FALSE(answer.detected) << index;
  }
  ExpectEachAnsweredOnce(requests);
}

// After request k returns from its call, the limit lets at most `limit` requests be in
// flight, so requests 0 .. k - limit have completed and each began its scan.
TEST_F(PipelineStopTest, TheLimiterHoldsTheHostUntilARequestInFlightCompletes) {
  for (const int limit : {1, 2}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    Start({{"max_scantasklimit", std::to_string(limit)},
           {"usecloudquery", "0"},
           {"workerthread", "1"}},
          {0, 200});
    constexpr int kRequests = 5;
    AsyncRequests requests(kRequests + 1);
    std::vector<size_t> scans_begun;
    for (int i = 0; i < kRequests; ++i) {
      lib.ASyncScanMem(e2e::kSignature.data(), e2e::kSignature.size(), nullptr,
                       AsyncRequests::Deliver, requests.User(i));
      scans_begun.push_back(Count("local scan "));
    }
    for (int k = limit; k < kRequests; ++k)
      EXPECT_GE(scans_begun[k], static_cast<size_t>(k - limit + 1)) << "request " << k;
    // Every slot comes back: one more request gets through.
    lib.ASyncScanMem(e2e::kSignature.data(), e2e::kSignature.size(), nullptr,
                     AsyncRequests::Deliver, requests.User(kRequests));
    ASSERT_TRUE(requests.WaitForAll());
    for (const auto& [index, answer] : requests.InArrivalOrder()) {
      EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS) << index;
      EXPECT_TRUE(answer.detected) << index;
    }
    ExpectEachAnsweredOnce(requests);
    lib.Release(&e2e::kScanEngineId);
  }
}

}  // namespace
