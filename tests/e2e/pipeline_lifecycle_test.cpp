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

#include "pipeline_root.h"
#include "scan_answers.h"
#include "scan_entries.h"
#include "test_latch.h"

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

// A private engine object whose Init failed holds the base library without being a user of
// the pipeline, and answers its requests on answer threads.
IJzScanEngineEx* PrivateEngineWhoseInitFailed(e2e::JzsdkLibrary& lib, const std::string& config) {
  void* out = nullptr;
  if (lib.CreateInstance(&e2e::kScanEngineId, &out) != 0 || out == nullptr) return nullptr;
  auto* engine = static_cast<IJzScanEngineEx*>(out);
  EXPECT_EQ(engine->Init(config.c_str()), JZ_STATUS_INIT_FAILURE);
  return engine;
}

// The release of the process-wide object stops the pipeline, so it waits for every answer,
// whatever the private engine object beside it holds: one never initialised holds nothing
// of the library, one whose Init failed keeps holding it.
TEST_F(PipelineLifecycleTest, ReleaseBesideAnIdlePrivateEngineReturnsAfterEveryAnswer) {
  for (const bool init_failed : {false, true}) {
    SCOPED_TRACE(init_failed ? "Init failed" : "never initialised");
    void* out = nullptr;
    IJzScanEngineEx* idle = nullptr;
    if (init_failed) {
      idle = PrivateEngineWhoseInitFailed(lib, root.path() + "conf/no-such.ini");
    } else if (lib.CreateInstance(&e2e::kScanEngineId, &out) == 0) {
      idle = static_cast<IJzScanEngineEx*>(out);
    }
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
    ExpectAnsweredOnceAsScannedOrStopped(requests, "released beside a private object");
    EXPECT_EQ(finished_at_return, kRequests);
    idle->Release();
  }
}

// Counts the answers a private engine object gives through its own table; each takes a
// while in the host's hands.
struct SlowObjectAnswers {
  static void Deliver(IJzResult* result, void* user) {
    auto* answers = static_cast<SlowObjectAnswers*>(user);
    if (result->GetErrorCode() != JZ_STATUS_INIT_FAILURE) ++answers->other;
    result->Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++answers->finished;
  }
  std::atomic<int> finished{0};
  std::atomic<int> other{0};
};

// The first release stops the pipeline the failed Inits started; the second stops nothing
// but drops the last hold on the base library, so it too returns only after every answer.
TEST_F(PipelineLifecycleTest, ReleaseOfTheLastFailedPrivateEngineReturnsAfterEveryRefusal) {
  const std::string missing = root.path() + "conf/no-such.ini";
  IJzScanEngineEx* first = PrivateEngineWhoseInitFailed(lib, missing);
  IJzScanEngineEx* last = PrivateEngineWhoseInitFailed(lib, missing);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  first->Release();
  constexpr int kRequests = 50;
  SlowObjectAnswers answers;
  for (int i = 0; i < kRequests; ++i)
    last->ASyncScanMem(kClean.data(), kClean.size(), nullptr, SlowObjectAnswers::Deliver, &answers);
  last->Release();
  EXPECT_EQ(answers.finished.load(), kRequests);
  EXPECT_EQ(answers.other.load(), 0);
  // Answers that came after the release must not reach a counter that is gone.
  const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
  while (answers.finished < kRequests && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
