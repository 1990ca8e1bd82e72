// Init and Release of libjzsdk.so's scan engine while requests are in flight: every
// request is answered exactly once, whether it ran or was discarded, the engine comes up
// again after each Release, and a host may call Release from inside a result callback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../base/test_latch.h"
#include "pipeline_root.h"
#include "scan_answers.h"
#include "scan_entries.h"

namespace {

using e2e::AsyncRequests;

const std::string kClean = "nothing to see here";

class PipelineLifecycleTest : public e2e::PipelineTest {
 protected:
  // Puts `count` clean buffer requests in flight.
  std::unique_ptr<AsyncRequests> Submit(int count) {
    auto requests = std::make_unique<AsyncRequests>(count);
    for (int i = 0; i < count; ++i) {
      lib.ASyncScanMem(kClean.data(), kClean.size(), nullptr, AsyncRequests::Deliver,
                       requests->User(i));
    }
    return requests;
  }
  // Each request answered once, either scanned (0) or discarded (5).
  void ExpectAnsweredOnceAsScannedOrStopped(AsyncRequests& requests, const std::string& trace) {
    ASSERT_TRUE(requests.WaitForAll()) << trace;
    for (const auto& [index, answer] : requests.InArrivalOrder()) {
      EXPECT_TRUE(answer.status == JZ_STATUS_SUCCESS || answer.status == JZ_STATUS_USER_STOPPED)
          << trace << " request " << index << ": " << answer.status;
    }
    for (int i = 0; i < static_cast<int>(requests.size()); ++i)
      EXPECT_EQ(requests.TimesAnswered(i), 1) << trace << " request " << i;
  }
};

TEST_F(PipelineLifecycleTest, ReleaseWithRequestsInFlightAnswersEachOnceAndInitWorksAgain) {
  constexpr int kCycles = 3;
  constexpr int kRequests = 6;
  // Kept to the end, so that an answer coming after its cycle would still be counted.
  std::vector<std::unique_ptr<AsyncRequests>> cycles;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    Start({{"workerthread", "2"}, {"max_batchquery_limit", "3"}}, {100, 100});
    cycles.push_back(Submit(kRequests));
    lib.Release(&e2e::kScanEngineId);
    ExpectAnsweredOnceAsScannedOrStopped(*cycles.back(), "cycle " + std::to_string(cycle));
  }
  Start();
  e2e::Answer answer =
      e2e::ReadAnswer(lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr));
  EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
  EXPECT_TRUE(answer.detected);
  lib.Release(&e2e::kScanEngineId);
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    for (int i = 0; i < kRequests; ++i) EXPECT_EQ(cycles[cycle]->TimesAnswered(i), 1);
  }
}

// Release returns only after every answer has been delivered: a host may free what its
// requests point at, or unload the library, once it returns.
TEST_F(PipelineLifecycleTest, NoAnswerArrivesAfterReleaseHasReturned) {
  Start({{"workerthread", "4"}, {"usecloudquery", "0"}});
  constexpr int kRequests = 300;
  AsyncRequests requests(kRequests);
  std::atomic<bool> released{false};
  std::atomic<int> late{0};
  requests.OnAnswer([&](int) {
    // A slow host: answers pile up in the result pool while Release runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (released) ++late;
  });
  for (int i = 0; i < kRequests; ++i) {
    lib.ASyncScanMem(kClean.data(), kClean.size(), nullptr, AsyncRequests::Deliver,
                     requests.User(i));
  }
  lib.Release(&e2e::kScanEngineId);
  released = true;
  ExpectAnsweredOnceAsScannedOrStopped(requests, "released with answers queued");
  EXPECT_EQ(late.load(), 0);
}

// A private engine object that was never initialised holds nothing of the library: the
// release of the process-wide object still stops the pipeline, so it waits for every answer.
TEST_F(PipelineLifecycleTest, ReleaseBesideAnIdlePrivateEngineReturnsAfterEveryAnswer) {
  void* out = nullptr;
  ASSERT_EQ(lib.CreateInstance(&e2e::kScanEngineId, &out), 0);
  auto* idle = static_cast<IJzScanEngineEx*>(out);
  ASSERT_NE(idle, nullptr);
  Start({{"workerthread", "4"}, {"usecloudquery", "0"}});
  constexpr int kRequests = 300;
  AsyncRequests requests(kRequests);
  std::atomic<int> finished{0};
  requests.OnAnswer([&](int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++finished;
  });
  for (int i = 0; i < kRequests; ++i) {
    lib.ASyncScanMem(kClean.data(), kClean.size(), nullptr, AsyncRequests::Deliver,
                     requests.User(i));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  lib.Release(&e2e::kScanEngineId);
  const int finished_at_return = finished;
  ExpectAnsweredOnceAsScannedOrStopped(requests, "released beside an idle private object");
  EXPECT_EQ(finished_at_return, kRequests);
  idle->Release();
}

// The first answer's callback releases the engine on the library's own thread; the other
// requests are answered all the same, and the engine can be brought up again.
TEST_F(PipelineLifecycleTest, AHostMayReleaseTheEngineFromInsideAResultCallback) {
  Start({{"workerthread", "1"}}, {0, 100});
  constexpr int kRequests = 4;
  AsyncRequests requests(kRequests);
  testing_support::Latch released;
  // Only the first answer releases; the others return at once, as the pool being stopped
  // waits for them.
  std::atomic<bool> releasing{false};
  requests.OnAnswer([&](int) {
    if (releasing.exchange(true)) return;
    lib.Release(&e2e::kScanEngineId);
    released.CountDown();
  });
  for (int i = 0; i < kRequests; ++i) {
    lib.ASyncScanMem(kClean.data(), kClean.size(), nullptr, AsyncRequests::Deliver,
                     requests.User(i));
  }
  ASSERT_TRUE(released.Wait());
  ExpectAnsweredOnceAsScannedOrStopped(requests, "released in a callback");

  Start();
  const e2e::Answer again = e2e::AwaitOne([&](AsyncRequests& r) {
    lib.ASyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr, AsyncRequests::Deliver,
                     r.User(0));
  });
  EXPECT_EQ(again.status, JZ_STATUS_SUCCESS);
  EXPECT_TRUE(again.detected);
}

}  // namespace
