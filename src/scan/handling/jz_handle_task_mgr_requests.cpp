// Handling requests: building their items and tasks, and queueing them.
#include <new>
#include <string>
#include <utility>

#include "api/result/jz_result_impl.h"
#include "base/bags/common_bundle.h"
#include "base/logging/logger.h"
#include "base/threads/local_thread_pool.h"
#include "base/threads/task_limiter.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"
#include "scan/handling/handle_path_task.h"
#include "scan/handling/handle_task.h"
#include "scan/handling/jz_handle_task_mgr.h"
#include "scan/items/file_content.h"
#include "scan/items/scan_item.h"
#include "scan/results/handle_result_helper.h"

namespace {

constexpr int32_t kSyncMark = -17;
constexpr int32_t kAsyncMark = 0;
constexpr unsigned kLocalEngineId = 2;
constexpr wchar_t kItemName[] = L"diskfile";
// The answer of a synchronous request for an item that another request handles.
constexpr long kItemBusy = 1;
// A request that joined the asynchronous handling of its item: it runs no task.
constexpr long kJoined = -1;
// A request that would have joined, had there been memory to store its callback.
constexpr long kJoinFailed = -2;
// The path code of a request that met no handling pool or could not be queued.
constexpr long kNotQueuedPathCode = JZ_STATUS_INIT_FAILURE;

CJzScanItem* AsItem(IJZScanItem* item) { return static_cast<CJzScanItem*>(item); }

}  // namespace

long CJzHandleTaskMgr::SyncHandle(IJzResult* result) {
  _nrx_smart_ptr_t<ITask> task;
  const long code = BuildItemFromResult(task, result, nullptr);
  if (code != 0 || !task) return code;
  task->Run(nullptr);
  EndSyncHandling(static_cast<JzResultImpl*>(result)->GetScanItem());
  return 0;
}

void CJzHandleTaskMgr::ASyncHandle(IJzResult* result, ResultFunc callback) {
  if (!EnsurePool()) {
    AnswerOne(result, std::move(callback), true);
    return;
  }
  _nrx_smart_ptr_t<ITask> task;
  const long code = BuildItemFromResult(task, result, &callback);
  if (code == kJoined) return;  // answered with the request it joined
  if (code != 0) {
    // Under synchronous handling, or not joined for want of memory, the result is another
    // request's to write: no result comes back, so the record is left as it is.
    AnswerOne(code == kItemBusy || code == kJoinFailed ? nullptr : result, std::move(callback),
              false);
    return;
  }
  SubmitHandleTask(task, static_cast<JzResultImpl*>(result)->GetScanItem());
}

IJzResult* CJzHandleTaskMgr::SyncHandleFile(const char* path) {
  _nrx_smart_ptr_t<ITask> task;
  const long code = BuildItemFromPath(task, path, nullptr);
  IJzResult* result = nullptr;
  if (code != 0) {
    result = CHandleResultHelper::MakeErrorResult(path, code);
  } else {
    task->Run(nullptr);
    result = CHandleResultHelper::MakeHandleResult(
        static_cast<CHandlePathTask*>(task.Get())->GetItem().Get());
    if (result == nullptr)
      result = CHandleResultHelper::MakeErrorResult(path, JZ_STATUS_OUT_OF_MEMORY);
  }
  CHandleResultHelper::LogResult(result);
  return result;
}

void CJzHandleTaskMgr::ASyncHandleFile(const char* path, ResultFunc callback) {
  if (!EnsurePool()) {
    AnswerOne(CHandleResultHelper::MakeErrorResult(path, kNotQueuedPathCode), std::move(callback),
              true);
    return;
  }
  _nrx_smart_ptr_t<ITask> task;
  const long code = BuildItemFromPath(task, path, &callback);
  if (code != 0) {
    AnswerOne(CHandleResultHelper::MakeErrorResult(path, code), std::move(callback), false);
    return;
  }
  SubmitHandleTask(task, static_cast<CHandlePathTask*>(task.Get())->GetItem().Get());
}

long CJzHandleTaskMgr::BuildItemFromResult(_nrx_smart_ptr_t<ITask>& task, IJzResult* result,
                                           ResultFunc* callback) {
  if (result == nullptr) return JZ_STATUS_NO_SCAN_RESULT;
  JzResultImpl* own = static_cast<JzResultImpl*>(result);
  if (!own->IsDetected()) {
    own->SetHandleStatus(JZ_STATUS_SAFE_NO_HANDLE);
    return JZ_STATUS_SAFE_NO_HANDLE;
  }
  // Only the library's own detections carry their item; there is nothing to handle without.
  _nrx_smart_ptr_t<IJZScanItem> item(own->GetScanItem());
  if (!item) return JZ_STATUS_NO_SCAN_RESULT;
  const bool synchronous = callback == nullptr;
  _nrx_smart_ptr_t<ITask> handle_task;
  try {
    std::lock_guard<std::mutex> lock(requests_mutex_);
    auto found = requests_.find(item);
    if (found != requests_.end()) {
      if (synchronous || found->second.synchronous) return kItemBusy;
      try {
        // The callback is taken only when it was stored.
        found->second.callbacks.push_back(std::move(*callback));
      } catch (const std::bad_alloc&) {
        return kJoinFailed;
      }
      return kJoined;
    }
    // Made while the lock keeps other requests off the item: a request failing here was
    // then the only one of its item, so its own result answers it. Everything is made
    // before the entry: once the entry is in the map, nothing fails.
    if (NrxFailed(MakeObject<CHandleTask>(handle_task))) return JZ_STATUS_OUT_OF_MEMORY;
    static_cast<CHandleTask*>(handle_task.Get())->SetItem(item);
    PendingRequest request;
    request.synchronous = synchronous;
    request.result = result;
    if (!synchronous) request.callbacks.reserve(1);
    PendingRequest& entry = requests_.try_emplace(item).first->second;
    entry = std::move(request);
    if (!synchronous) entry.callbacks.push_back(std::move(*callback));
    // Bound under the lock, so that no other request sees the item half bound.
    BindHandleItem(item.Get(), result, synchronous);
  } catch (const std::bad_alloc&) {
    return JZ_STATUS_OUT_OF_MEMORY;
  }
  task = handle_task;
  return 0;
}

long CJzHandleTaskMgr::BuildItemFromPath(_nrx_smart_ptr_t<ITask>& task, const char* path,
                                         ResultFunc* callback) {
  _nrx_smart_ptr_t<IJZScanItem> item;
  CJzScanItem::CreateInstance(item.ReleaseAndGetAddressOf());
  if (!item) return JZ_STATUS_OUT_OF_MEMORY;
  try {
    // The path form: a name that is not UTF-8 keeps its bytes.
    const std::wstring wide_path = Utf8PathToWide(path != nullptr ? path : "");
    if (wide_path.empty() || !BuildHandleItem(wide_path, item.Get())) {
      return JZ_STATUS_OUT_OF_MEMORY;
    }
    _nrx_smart_ptr_t<ITask> path_task;
    if (NrxFailed(MakeObject<CHandlePathTask>(path_task))) return JZ_STATUS_OUT_OF_MEMORY;
    static_cast<CHandlePathTask*>(path_task.Get())->SetItem(item);
    BindHandleItem(item.Get(), nullptr, callback == nullptr);
    if (callback != nullptr) {
      // Everything the entry needs is made first: the callback is taken only once stored.
      PendingRequest request;
      request.callbacks.reserve(1);
      request.path = path != nullptr ? path : "";
      std::lock_guard<std::mutex> lock(requests_mutex_);
      PendingRequest& entry = requests_.try_emplace(item).first->second;
      entry = std::move(request);
      entry.callbacks.push_back(std::move(*callback));
    }
    task = path_task;
  } catch (const std::bad_alloc&) {
    return JZ_STATUS_OUT_OF_MEMORY;
  }
  return 0;
}

bool CJzHandleTaskMgr::BuildHandleItem(const std::wstring& path, IJZScanItem* item) {
  _nrx_smart_ptr_t<IASBundle> basic;
  if (!BuildHandleBasicInfo(path, basic) || item->SetBasicInfo(basic.Get()) != NRX_S_OK) {
    CLogStream<LOG_ERROR>() << L"Build Handle Item [" << path << L"] FileBasicInfo Failed\n";
    return false;
  }
  _nrx_smart_ptr_t<IJzFileContent> content;
  MakeObject<CJzFileContent>(content);
  if (!content) {
    CLogStream<LOG_ERROR>() << L"Create Handle CJzFileContent instance failed \n";
    return false;
  }
  // An item without its path would hand the engine nothing to work on.
  if (content->SetPath(path.c_str()) != NRX_S_OK) return false;
  item->SetContent(content.Get());
  item->SetName(kItemName, 8);
  return true;
}

bool CJzHandleTaskMgr::BuildHandleBasicInfo(const std::wstring& path,
                                            _nrx_smart_ptr_t<IASBundle>& bundle) {
  CreateASBundle(bundle.ReleaseAndGetAddressOf());
  return bundle && bundle->SetWString(item_keys::kFilePath, path.c_str()) == NRX_S_OK;
}

void CJzHandleTaskMgr::BindHandleItem(IJZScanItem* item, IJzResult* result, bool synchronous) {
  CJzScanItem* handle_item = AsItem(item);
  handle_item->SetHandleCallBack(this);
  handle_item->SetHandleResult(result);
  // Written on every binding: a mark an earlier synchronous handling left would make the
  // completion skip an asynchronous request, which would then never be answered.
  handle_item->SetHandleSyncMark(synchronous ? kSyncMark : kAsyncMark);
  if (result == nullptr) handle_item->SetScannerList({kLocalEngineId});
}

void CJzHandleTaskMgr::SubmitHandleTask(const _nrx_smart_ptr_t<ITask>& task, IJZScanItem* item) {
  std::shared_ptr<CTaskLimiter> limiter = Limiter();
  if (limiter && !limiter->Acquire()) {
    AnswerUnhandled(item, kNotQueuedPathCode);  // the limiter was shut down
    return;
  }
  bool pending = false;
  {
    std::lock_guard<std::mutex> lock(requests_mutex_);
    auto found = requests_.find(_nrx_smart_ptr_t<IJZScanItem>(item));
    if (found != requests_.end()) {
      found->second.slot = limiter;
      pending = true;
    }
  }
  // Answered meanwhile (a shut-down swept it): the slot goes back and nothing runs.
  if (!pending) {
    if (limiter) limiter->Release();
    return;
  }
  std::shared_ptr<CLocalThreadPool> pool = HandlingPool();
  bool posted = false;
  try {
    posted = pool && pool->Post(task);
  } catch (const std::bad_alloc&) {
    // No room in the queue: answered as not queued.
  }
  if (!posted) AnswerUnhandled(item, kNotQueuedPathCode);
}

void CJzHandleTaskMgr::EndSyncHandling(IJZScanItem* item) {
  std::lock_guard<std::mutex> lock(requests_mutex_);
  auto found = requests_.find(_nrx_smart_ptr_t<IJZScanItem>(item));
  if (found != requests_.end() && found->second.synchronous) requests_.erase(found);
}
