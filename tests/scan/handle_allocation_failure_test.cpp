// Asynchronous handling when one C++ allocation of the requesting thread fails, whichever
// it is: the task manager and the handling object answer every request exactly once, with
// the caller's own result (or a path result), never with a result that another request's
// task is still writing.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "api/handle/jz_handle_impl.h"
#include "base/threads/answer_threads.h"
#include "failing_operator_new.h"
#include "handle_test_support.h"
#include "log_capture.h"
#include "scan/handling/jz_handle_task_mgr.h"
#include "test_latch.h"

namespace handle_testing {
namespace {

using testing_support::AllocationFailed;
using testing_support::FailAllocation;
using testing_support::Latch;
using testing_support::LogCapture;

// Registered during static initialisation, so that the log capture is in place before the first
// test runs. Googletest takes ownership of the object.
const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

// Past the last allocation of one request the armed failure falls on nothing.
constexpr long kMostAllocations = 200;

// Every answer thread has returned, so every answer has come.
void WaitForAnswers() { ASSERT_TRUE(WaitForAnswerThreads(std::chrono::seconds(30))); }

// What the host's C function was called with.
struct HostCalls {
  // Answers arrive on other threads, so each push takes this lock. The tests read the list without
  // it, but only after WaitForAnswers.
  std::mutex mutex;
  std::vector<IJzResult*> results;
};
// The user pointer is the HostCalls of the current round, a local variable, so the round may not
// end before every answer thread has returned.
void RecordHostCall(IJzResult* result, void* user) {
  HostCalls* calls = static_cast<HostCalls*>(user);
  std::lock_guard<std::mutex> lock(calls->mutex);
  calls->results.push_back(result);
}

class HandleAllocationFailureTest : public HandleTest {};

TEST_F(HandleAllocationFailureTest, ManagerAnswersEachRequestOnce) {
  enum Request { kDetected, kSafe, kItemless, kNoResult, kPath };
  // Without Init the manager has no handling pool, and the request must be answered all the same.
  for (const bool started : {true, false}) {
    for (const Request request : {kDetected, kSafe, kItemless, kNoResult, kPath}) {
      // Each round fails a later allocation, counted from 1, until a round in which none failed
      // ends the loop. If a request made 7 allocations, rounds 1 to 7 would each lose one and
      // round 8 would run undisturbed and stop.
      for (long failing = 1; failing <= kMostAllocations; ++failing) {
        CJzHandleTaskMgr manager;
        if (started) {
          ASSERT_TRUE(manager.Init());
        }
        Answers answers;
        JzResultImpl* result = nullptr;
        if (request == kDetected) result = DetectedResult();
        if (request == kSafe) result = SafeResult();
        if (request == kItemless) result = CreateJzResult("/x", true, 0, "v", "m");
        // Built before the failure is armed, so that the callback's own allocations are not
        // counted as the request's.
        CJzHandleTaskMgr::ResultFunc callback = answers.Callback(1);
        FailAllocation(failing);
        if (request == kPath) {
          manager.ASyncHandleFile("/samples/oom", std::move(callback));
        } else {
          manager.ASyncHandle(result, std::move(callback));
        }
        // Read before the failure is disarmed, which in turn comes before the strings below
        // allocate on this same thread.
        const bool failed = AllocationFailed();
        FailAllocation(0);
        const std::string where =
            std::to_string(started) + " " + std::to_string(request) + " " + std::to_string(failing);
        ASSERT_TRUE(answers.WaitFor(1)) << where;
        // A count of one means something only when no further answer can come, so the manager is
        // shut down and the answer threads have returned before the answers are read.
        manager.Uninit();
        WaitForAnswers();
        const std::vector<Answers::Answer> got = answers.Get();
        ASSERT_EQ(got.size(), 1u) << where;
        if (request == kPath) {
          // A path request has no result of the caller's to give back, so it must be answered with
          // a new one, which the receiver releases.
          ASSERT_NE(got[0].result, nullptr) << where;
          got[0].result->Release();
        } else {
          EXPECT_EQ(got[0].result, result) << where;
          if (result != nullptr) result->Release();
        }
        if (!failed) break;
      }
    }
  }
}

TEST_F(HandleAllocationFailureTest, JoiningRequestIsAnsweredOnceAndNotBeforeTheFirst) {
  for (long failing = 1; failing <= kMostAllocations; ++failing) {
    // With one slot, held by the first request, a joining request that needed a slot would block
    // this thread, and this thread is the one that opens the release latch.
    LoadSettings({{"max_handletasklimit", "1"}});
    CJzHandleTaskMgr manager;
    ASSERT_TRUE(manager.Init());
    Latch entered;
    Latch release;
    engine.instance.on_handle = [&](IJZScanItem*) {
      entered.CountDown();
      release.Wait();
      return 1;
    };
    Answers answers;
    JzResultImpl* result = DetectedResult();
    manager.ASyncHandle(result, answers.Callback(1));
    // The first request is inside the engine from here on, so the second one meets an item in
    // flight.
    ASSERT_TRUE(entered.Wait());
    CJzHandleTaskMgr::ResultFunc joining = answers.Callback(2);
    FailAllocation(failing);
    manager.ASyncHandle(result, std::move(joining));
    const bool failed = AllocationFailed();
    FailAllocation(0);
    release.CountDown();
    ASSERT_TRUE(answers.WaitFor(2)) << failing;
    manager.Uninit();
    WaitForAnswers();
    const std::vector<Answers::Answer> got = answers.Get();
    ASSERT_EQ(got.size(), 2u) << failing;
    // The result is the first request's to write until its answer: a joining request
    // answered before it gets no result at all.
    if (got[0].tag == 2) {
      EXPECT_EQ(got[0].result, nullptr) << failing;
    } else {
      // Answered second, the joining request may carry the shared result or null; a different
      // result would be wrong.
      EXPECT_TRUE(got[1].result == result || got[1].result == nullptr) << failing;
    }
    // The lambda refers to this round's latches, while the engine belongs to the fixture and
    // outlives them.
    engine.instance.on_handle = nullptr;
    result->Release();
    if (!failed) break;
  }
}

TEST_F(HandleAllocationFailureTest, HandlingObjectAnswersEachRequestOnce) {
  enum Request { kByResult, kByPath, kByWidePath };
  for (const bool initialised : {false, true}) {
    for (const Request request : {kByResult, kByPath, kByWidePath}) {
      for (long failing = 1; failing <= kMostAllocations; ++failing) {
        CJzHandleImpl* handle = new CJzHandleImpl();
        if (initialised) {
          ASSERT_EQ(handle->Init(), 0);
        }
        // Path requests start without a result; whatever they are answered with is new.
        JzResultImpl* result = request == kByResult ? DetectedResult() : nullptr;
        HostCalls calls;
        FailAllocation(failing);
        switch (request) {
          case kByResult:
            handle->ASyncHandle(result, &RecordHostCall, &calls);
            break;
          case kByPath:
            handle->ASyncHandleFile("/samples/oom", &RecordHostCall, &calls);
            break;
          case kByWidePath:
            handle->ASyncHandleFileW(L"/samples/oom", &RecordHostCall, &calls);
            break;
        }
        const bool failed = AllocationFailed();
        FailAllocation(0);
        // Waits before the object is released and the list is read: a late answer would still
        // write into the local calls.
        WaitForAnswers();
        handle->Release();
        const std::string where = std::to_string(initialised) + " " + std::to_string(request) +
                                  " " + std::to_string(failing);
        ASSERT_EQ(calls.results.size(), 1u) << where;
        if (request == kByResult) {
          EXPECT_EQ(calls.results[0], result) << where;
          // The answer is the caller's own pointer, so it is released once, through either name.
          result->Release();
        } else if (calls.results[0] != nullptr) {
          // Here a path request may also be answered with null, which the manager's test above
          // does not allow.
          calls.results[0]->Release();
        }
        if (!failed) break;
      }
    }
  }
}

}  // namespace
}  // namespace handle_testing
