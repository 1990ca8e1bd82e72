// The handling task manager: the codes of requests that cannot be built, the items it
// builds, where and how often each request is answered, the limiter, one item handled by
// one request at a time, and the answers of a shut-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "handle_test_support.h"
#include "log_capture.h"
#include "scan/handling/jz_handle_task_mgr.h"
#include "test_latch.h"

namespace handle_testing {
namespace {

using testing_support::Latch;
using testing_support::LogCapture;

// The executable's LogCapture is registered in handle_tasks_test.cpp.

class HandleTaskMgrTest : public HandleTest {
 protected:
  void StartManager(const std::map<std::string, std::string>& settings = {}) {
    LoadSettings(settings);
    ASSERT_TRUE(manager.Init());
  }
  // The engine holds every handling call until `release` opens; `entered` counts calls in.
  void SlowEngine(Latch& entered, Latch& release) {
    engine.instance.on_handle = [&](IJZScanItem*) {
      entered.CountDown();
      release.Wait();
      return 1;
    };
  }

  CJzHandleTaskMgr manager;
  Answers answers;
};

TEST_F(HandleTaskMgrTest, RequestsThatCannotBeBuiltAnswerTheirCodeAndTouchNothingElse) {
  StartManager();
  EXPECT_EQ(manager.SyncHandle(nullptr), JZ_STATUS_NO_SCAN_RESULT);
  JzResultImpl* safe = SafeResult();
  EXPECT_EQ(manager.SyncHandle(safe), JZ_STATUS_SAFE_NO_HANDLE);
  EXPECT_EQ(safe->GetHandleStatus(), JZ_STATUS_SAFE_NO_HANDLE);
  // A detection that carries no scan item: nothing to handle, nothing written.
  JzResultImpl* itemless = CreateJzResult("/x", true, 0, "v", "m");
  EXPECT_EQ(manager.SyncHandle(itemless), JZ_STATUS_NO_SCAN_RESULT);
  EXPECT_EQ(itemless->GetHandleStatus(), JZ_STATUS_NOT_HANDLED);
  EXPECT_EQ(engine.instance.handled.load(), 0);

  manager.ASyncHandle(safe, answers.Callback(1));
  manager.ASyncHandle(itemless, answers.Callback(2));
  manager.ASyncHandle(nullptr, answers.Callback(3));
  ASSERT_TRUE(answers.WaitFor(3));
  for (const Answers::Answer& answer : answers.Get()) {
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    IJzResult* expected = answer.tag == 1 ? safe : answer.tag == 2 ? itemless : nullptr;
    EXPECT_EQ(answer.result, expected) << answer.tag;
  }
  EXPECT_EQ(itemless->GetHandleStatus(), JZ_STATUS_NOT_HANDLED);
  safe->Release();
  itemless->Release();
}

TEST_F(HandleTaskMgrTest, DetectionIsHandledInPlaceSynchronouslyAndAsynchronously) {
  StartManager();
  JzResultImpl* result = DetectedResult();
  EXPECT_EQ(manager.SyncHandle(result), 0);
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_HANDLE_SUCCESS);
  // The synchronous handling left a mark and an entry behind neither of which may keep the
  // next, asynchronous handling of the same result from being answered.
  engine.instance.on_handle = [](IJZScanItem*) { return 2; };
  manager.ASyncHandle(result, answers.Callback(1));
  ASSERT_TRUE(answers.WaitFor(1));
  EXPECT_EQ(answers.Get()[0].result, result);
  EXPECT_NE(answers.Get()[0].thread, std::this_thread::get_id());
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(engine.instance.handled.load(), 2);
  result->Release();
}

TEST_F(HandleTaskMgrTest, PathItemHasTheLocalEngineAloneAndOnlyItsPath) {
  StartManager();
  std::vector<unsigned> engines;
  std::wstring name;
  int32_t basic_count = -1;
  std::wstring path;
  engine.instance.on_handle = [&](IJZScanItem* item) {
    CJzScanItem* impl = static_cast<CJzScanItem*>(item);
    while (impl->HasMoreScanners()) {
      engines.push_back(static_cast<unsigned>(impl->CurrentScannerId()));
      impl->AdvanceScanner();
    }
    wchar_t buffer[32] = {};
    uint32_t capacity = 32;
    item->GetName(buffer, &capacity);
    name = buffer;
    _nrx_smart_ptr_t<IASBundle> basic;
    item->GetBasicInfo(basic.ReleaseAndGetAddressOf());
    basic->GetCount(&basic_count);
    _nrx_smart_ptr_t<IJzFileContent> content;
    item->GetContent(content.ReleaseAndGetAddressOf());
    path = content && content->GetKind() == JZ_CONTENT_PATH ? L"path" : L"";
    return 1;
  };
  manager.ASyncHandleFile("/samples/\xff name", answers.Callback(1));
  ASSERT_TRUE(answers.WaitFor(1));
  EXPECT_EQ(engines, (std::vector<unsigned>{2}));
  EXPECT_EQ(name, L"diskfile");
  EXPECT_EQ(basic_count, 1);
  EXPECT_EQ(path, L"path");
  IJzResult* result = answers.Get()[0].result;
  ASSERT_NE(result, nullptr);
  // A name that is not UTF-8 comes back with its own bytes.
  EXPECT_STREQ(result->GetFilePath(), "/samples/\xff name");
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_HANDLE_SUCCESS);
  result->Release();

  const size_t mark = LogCapture::Text().size();
  result = manager.SyncHandleFile("/samples/sync");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_HANDLE_SUCCESS);
  EXPECT_TRUE(LogCapture::WaitFor(mark, "File[/samples/sync] HandleRet[1281]"));
  result->Release();
}

TEST_F(HandleTaskMgrTest, ThirdRequestWaitsForASlotUntilOneOfTwoCompletes) {
  StartManager({{"max_handletasklimit", "2"}});
  Latch entered(2);
  Latch release;
  std::mutex events_mutex;
  std::vector<std::string> events;
  std::atomic<int> calls{0};
  // The first two calls are held until `release` opens; the third only records itself.
  engine.instance.on_handle = [&](IJZScanItem*) {
    const bool held = ++calls <= 2;
    if (held) {
      entered.CountDown();
      release.Wait();
    }
    std::lock_guard<std::mutex> lock(events_mutex);
    events.push_back(held ? "handled" : "third handled");
    return 1;
  };
  manager.ASyncHandleFile("/a", answers.Callback(1));
  manager.ASyncHandleFile("/b", answers.Callback(2));
  ASSERT_TRUE(entered.Wait());
  const size_t mark = LogCapture::Text().size();
  std::atomic<bool> third_returned{false};
  std::thread third([&] {
    manager.ASyncHandleFile("/c", answers.Callback(3));
    third_returned = true;
    std::lock_guard<std::mutex> lock(events_mutex);
    events.push_back("third queued");
  });
  // The limiter writes this line once the caller has found no free slot, just before it
  // waits for one: from here the third request can only go on once a slot is given back.
  EXPECT_TRUE(LogCapture::WaitFor(mark, "Tasks over the specified size[2]"));
  EXPECT_FALSE(third_returned.load());
  EXPECT_EQ(engine.instance.handled.load(), 2);
  release.CountDown();
  third.join();
  ASSERT_TRUE(answers.WaitFor(3));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "handled");
  // Then the third ran.
  EXPECT_EQ(engine.instance.handled.load(), 3);
  EXPECT_EQ(std::count(events.begin(), events.end(), "third handled"), 1);
  for (const Answers::Answer& answer : answers.Get()) answer.result->Release();
}

TEST_F(HandleTaskMgrTest, SecondRequestOfAnItemInFlightSharesTheFirstsAnswer) {
  StartManager({{"max_handletasklimit", "1"}});
  Latch entered;
  Latch release;
  SlowEngine(entered, release);
  JzResultImpl* result = DetectedResult();
  manager.ASyncHandle(result, answers.Callback(1));
  ASSERT_TRUE(entered.Wait());
  manager.ASyncHandle(result, answers.Callback(2));
  // A synchronous request of the item is turned away and touches nothing.
  EXPECT_EQ(manager.SyncHandle(result), 1);
  release.CountDown();
  ASSERT_TRUE(answers.WaitFor(2));
  std::vector<Answers::Answer> got = answers.Get();
  EXPECT_EQ(got[0].tag, 1);
  EXPECT_EQ(got[1].tag, 2);
  EXPECT_EQ(got[0].result, result);
  EXPECT_EQ(got[1].result, result);
  EXPECT_EQ(engine.instance.handled.load(), 1);
  // The joined request took no slot: a third one still passes the limit of 1.
  manager.ASyncHandle(result, answers.Callback(3));
  ASSERT_TRUE(answers.WaitFor(3));
  EXPECT_EQ(engine.instance.handled.load(), 2);
  result->Release();
}

TEST_F(HandleTaskMgrTest, AsynchronousRequestDuringSynchronousHandlingIsAnsweredWithNull) {
  StartManager();
  JzResultImpl* result = DetectedResult();
  engine.instance.on_handle = [&](IJZScanItem*) {
    manager.ASyncHandle(result, answers.Callback(1));
    return 1;
  };
  EXPECT_EQ(manager.SyncHandle(result), 0);
  ASSERT_TRUE(answers.WaitFor(1));
  EXPECT_EQ(answers.Get()[0].result, nullptr);
  EXPECT_EQ(engine.instance.handled.load(), 1);
  result->Release();
}

TEST_F(HandleTaskMgrTest, UninitAnswersEveryPendingRequestOnceAndInitStartsAgain) {
  StartManager({{"handlerthread", "1"}, {"max_handletasklimit", "2"}});
  Latch entered;
  Latch release;
  SlowEngine(entered, release);
  JzResultImpl* running = DetectedResult();
  JzResultImpl* queued = DetectedResult();
  manager.ASyncHandle(running, answers.Callback(1));
  ASSERT_TRUE(entered.Wait());
  manager.ASyncHandle(queued, answers.Callback(2));
  // This caller waits in the limiter: both slots are taken.
  std::thread waiting([&] { manager.ASyncHandleFile("/waiting", answers.Callback(3)); });
  std::thread stopping([&] { manager.Uninit(); });
  release.CountDown();
  stopping.join();
  waiting.join();
  ASSERT_TRUE(answers.WaitFor(3));
  std::map<int, int> per_tag;
  for (const Answers::Answer& answer : answers.Get()) ++per_tag[answer.tag];
  EXPECT_EQ(per_tag, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
  for (const Answers::Answer& answer : answers.Get()) {
    if (answer.tag == 1) {
      EXPECT_EQ(answer.result, running);
    }
    if (answer.tag == 2) {
      EXPECT_EQ(answer.result, queued);
    }
    if (answer.tag == 3) {
      ASSERT_NE(answer.result, nullptr);
      EXPECT_STREQ(answer.result->GetFilePath(), "/waiting");
      answer.result->Release();
    }
  }

  ASSERT_TRUE(manager.Init());
  engine.instance.on_handle = nullptr;
  manager.ASyncHandle(queued, answers.Callback(4));
  ASSERT_TRUE(answers.WaitFor(4));
  EXPECT_EQ(queued->GetHandleStatus(), JZ_STATUS_HANDLE_SUCCESS);
  running->Release();
  queued->Release();
}

TEST_F(HandleTaskMgrTest, NoHandlerThreadsStillMeansOneThread) {
  const size_t mark = LogCapture::Text().size();
  StartManager({{"handlerthread", "0"}});
  EXPECT_TRUE(LogCapture::WaitFor(mark, "handlerthread[0] is below 1, 1 is used\n"));
  JzResultImpl* result = DetectedResult();
  manager.ASyncHandle(result, answers.Callback(1));
  ASSERT_TRUE(answers.WaitFor(1));
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_HANDLE_SUCCESS);
  result->Release();
}

TEST_F(HandleTaskMgrTest, RequestsMeetingNoPoolAreAnsweredAnyway) {
  // Never initialised: there is no handling pool.
  JzResultImpl* result = DetectedResult();
  manager.ASyncHandle(result, answers.Callback(1));
  manager.ASyncHandleFile("/nowhere", answers.Callback(2));
  ASSERT_TRUE(answers.WaitFor(2));
  for (const Answers::Answer& answer : answers.Get()) {
    if (answer.tag == 1) {
      EXPECT_EQ(answer.result, result);
    }
    if (answer.tag == 2) {
      ASSERT_NE(answer.result, nullptr);
      EXPECT_EQ(answer.result->GetErrorCode(), JZ_STATUS_INIT_FAILURE);
      answer.result->Release();
    }
  }
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_NOT_HANDLED);
  result->Release();
}

}  // namespace
}  // namespace handle_testing
