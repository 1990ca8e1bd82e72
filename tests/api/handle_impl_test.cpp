// The handling object: its answers while not initialised, Init and Release cycles over the
// shared task manager, its own base-library reference, and handling without a scan
// manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "api/handle/jz_handle_impl.h"
#include "api/result/jz_result_impl.h"
#include "base/loader/bring_up.h"
#include "base/object/single_instance.h"
#include "base/threads/answer_threads.h"
#include "scan/handling/jz_handle_task_mgr.h"
#include "scan/items/scan_item.h"
#include "scan/manager/jz_scan_mgr.h"
#include "standin_access.h"

namespace {

using testing_support::StandIn;

// What the host's function was called with.
struct Calls {
  std::mutex mutex;
  std::vector<IJzResult*> results;
  std::vector<std::thread::id> threads;
};

void Record(IJzResult* result, void* user) {
  Calls* calls = static_cast<Calls*>(user);
  std::lock_guard<std::mutex> lock(calls->mutex);
  calls->results.push_back(result);
  calls->threads.push_back(std::this_thread::get_id());
}

// Every answer thread has returned, so every call has been recorded.
void WaitForAnswers() { ASSERT_TRUE(WaitForAnswerThreads(std::chrono::seconds(30))); }

class HandleImplTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
  }
  int BaseStops() const { return hullbase_.Count("runtime.stop"); }

  StandIn hullbase_{"libhullbase.so"};
};

// While the base library is down: every answer comes from the object itself.
TEST_F(HandleImplTest, BeforeInitEveryRequestIsAnsweredWithStatusTwo) {
  ASSERT_FALSE(IsBaseOpen());
  CJzHandleImpl* handle = new CJzHandleImpl();
  IJzResult* result = CreateJzResultOnHeap("/x", true, 0, "v", "m");
  EXPECT_EQ(handle->SyncHandle(result), JZ_STATUS_INIT_FAILURE);
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_NOT_HANDLED);

  Calls by_result;
  handle->ASyncHandle(result, &Record, &by_result);
  Calls by_path;
  wchar_t* wide = new wchar_t[8];
  std::wcscpy(wide, L"/t/\u00e9x");
  handle->ASyncHandleFileW(wide, &Record, &by_path);
  delete[] wide;  // the answer must not need the caller's text
  WaitForAnswers();

  ASSERT_EQ(by_result.results.size(), 1u);
  EXPECT_EQ(by_result.results[0], result);
  EXPECT_NE(by_result.threads[0], std::this_thread::get_id());
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_NOT_HANDLED);
  ASSERT_EQ(by_path.results.size(), 1u);
  ASSERT_NE(by_path.results[0], nullptr);
  EXPECT_EQ(by_path.results[0]->GetErrorCode(), JZ_STATUS_INIT_FAILURE);
  EXPECT_STREQ(by_path.results[0]->GetFilePath(), "/t/\xc3\xa9x");
  by_path.results[0]->Release();

  IJzResult* direct = handle->SyncHandleFile(nullptr);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(direct->GetErrorCode(), JZ_STATUS_INIT_FAILURE);
  EXPECT_STREQ(direct->GetFilePath(), "");
  direct->Release();
  result->Release();
  handle->Release();
  EXPECT_FALSE(IsBaseOpen());
}

TEST_F(HandleImplTest, ObjectsShareOneTaskManagerAcrossInitAndReleaseCycles) {
  // The scan engine's stand-in: someone else keeps the base library up throughout.
  ASSERT_EQ(InitBase(), 1);
  CJzHandleImpl* first = new CJzHandleImpl();
  ASSERT_EQ(first->Init(), 0);
  EXPECT_EQ(first->Init(), 0);
  CJzHandleTaskMgr* task_mgr = Base::single_instance<CJzHandleTaskMgr>::existing();
  ASSERT_NE(task_mgr, nullptr);
  CJzHandleImpl* second = new CJzHandleImpl();
  ASSERT_EQ(second->Init(), 0);
  first->Release();

  // The second object still works: its request runs on the handling pool.
  Calls calls;
  second->ASyncHandleFile("/no/such/file", &Record, &calls);
  for (int i = 0; i < 3000; ++i) {
    {
      std::lock_guard<std::mutex> lock(calls.mutex);
      if (!calls.results.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  second->Release();
  ASSERT_EQ(calls.results.size(), 1u);
  ASSERT_NE(calls.results[0], nullptr);
  // No scan manager, so no engine: handling fails, and none was created for it.
  EXPECT_EQ(calls.results[0]->GetHandleStatus(), JZ_STATUS_HANDLE_FAILED);
  EXPECT_NE(calls.threads[0], std::this_thread::get_id());
  calls.results[0]->Release();
  EXPECT_EQ(Base::single_instance<CJzScanMgr>::existing(), nullptr);

  CJzHandleImpl* third = new CJzHandleImpl();
  ASSERT_EQ(third->Init(), 0);
  EXPECT_EQ(Base::single_instance<CJzHandleTaskMgr>::existing(), task_mgr);
  third->Release();
  UninitBase();
}

TEST_F(HandleImplTest, DetectionWithoutAScanManagerFailsToBeHandled) {
  ASSERT_EQ(InitBase(), 1);
  CJzHandleImpl* handle = new CJzHandleImpl();
  ASSERT_EQ(handle->Init(), 0);
  _nrx_smart_ptr_t<IJZScanItem> item;
  ASSERT_EQ(CJzScanItem::CreateInstance(item.ReleaseAndGetAddressOf()), NRX_S_OK);
  JzResultImpl* result = CreateJzResult("/x", true, 0, "v", "m");
  result->SetScanItem(item.Get());
  item = nullptr;
  EXPECT_EQ(handle->SyncHandle(result), 0);
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(Base::single_instance<CJzScanMgr>::existing(), nullptr);
  result->Release();
  handle->Release();
  UninitBase();
}

TEST_F(HandleImplTest, ObjectHoldsItsOwnBaseLibraryReference) {
  ASSERT_FALSE(IsBaseOpen());
  const int stops = BaseStops();
  CJzHandleImpl* handle = new CJzHandleImpl();
  ASSERT_EQ(handle->Init(), 0);
  EXPECT_TRUE(IsBaseOpen());
  handle->Release();
  EXPECT_FALSE(IsBaseOpen());
  EXPECT_EQ(BaseStops(), stops + 1);
}

}  // namespace
