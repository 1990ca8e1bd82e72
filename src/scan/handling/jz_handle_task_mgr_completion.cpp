// The end of handling requests: the tasks' reports, completion, delivery of the answers
// and the answers of requests that were not handled.
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "base/bags/common_helpers.h"
#include "base/logging/logger.h"
#include "base/system/bounded_run.h"
#include "base/threads/answer_threads.h"
#include "base/threads/local_thread_pool.h"
#include "base/threads/post_result_task.h"
#include "base/threads/task_limiter.h"
#include "scan/handling/jz_handle_task_mgr.h"
#include "scan/items/scan_item.h"
#include "scan/results/handle_result_helper.h"

namespace {

constexpr int32_t kSyncMark = -17;
constexpr int kPoolRunning = 1;
// How long the teardown waits for each of the manager's thread sets.
constexpr std::chrono::milliseconds kJoinLimit{2000};

// Process-wide and trivially destructible, so that late threads still read it.
std::atomic<bool> process_ending{false};

bool IsSyncMarked(const _nrx_smart_ptr_t<IJZScanItem>& item) {
  return static_cast<CJzScanItem*>(item.Get())->GetHandleSyncMark() == kSyncMark;
}

// Keeps what the process ended before it was answered: calling a callback would answer
// the host while it exits, destroying one would lose the request record it owns. The
// answer's result is kept beside them, reachable, as the callbacks would have been given
// it: releasing it could free a host's own result.
void Withhold(std::vector<std::function<void(IJzResult*)>> callbacks, IJzResult* result) {
  static std::mutex withheld_mutex;
  static auto* withheld = new std::vector<std::function<void(IJzResult*)>>();
  static auto* withheld_results = new std::vector<IJzResult*>();
  try {
    std::lock_guard<std::mutex> lock(withheld_mutex);
    if (result != nullptr) withheld_results->push_back(result);
    for (auto& callback : callbacks) withheld->push_back(std::move(callback));
  } catch (...) {
    // No memory left to keep them: they go, uncalled.
  }
}

}  // namespace

int CJzHandleTaskMgr::OnHandled(_nrx_smart_ptr_t<IJZScanItem> item, IJzResult* result) {
  // A synchronous caller builds its answer itself.
  if (IsSyncMarked(item)) return 1;
  // A task that could not work still ends its request, with the caller's own result.
  if (result == nullptr) result = static_cast<CJzScanItem*>(item.Get())->GetHandleResult();
  CompleteHandle(item.Get(), result);
  return 1;
}

int CJzHandleTaskMgr::OnPathHandled(_nrx_smart_ptr_t<IJZScanItem> item) {
  if (IsSyncMarked(item)) return 1;
  IJzResult* result = CHandleResultHelper::MakeHandleResult(item.Get());
  if (result == nullptr) {
    result = CHandleResultHelper::MakeErrorResult(GetScanItemFilePathUtf8(item.Get()).c_str(),
                                                  JZ_STATUS_OUT_OF_MEMORY);
  }
  // Made here for the request: when nobody waits for it any more it is released here.
  if (!CompleteHandle(item.Get(), result) && result != nullptr) result->Release();
  return 1;
}

bool CJzHandleTaskMgr::CompleteHandle(IJZScanItem* item, IJzResult* result) {
  PendingRequest request;
  {
    std::lock_guard<std::mutex> lock(requests_mutex_);
    auto found = requests_.find(_nrx_smart_ptr_t<IJZScanItem>(item));
    if (found == requests_.end() || found->second.synchronous) return false;
    request = std::move(found->second);
    requests_.erase(found);
  }
  if (request.slot) request.slot->Release();
  PostResult(result, std::move(request.callbacks));
  return true;
}

void CJzHandleTaskMgr::AnswerUnhandled(IJZScanItem* item, long path_code) {
  PendingRequest request;
  {
    std::lock_guard<std::mutex> lock(requests_mutex_);
    auto found = requests_.find(_nrx_smart_ptr_t<IJZScanItem>(item));
    if (found == requests_.end() || found->second.synchronous) return;
    request = std::move(found->second);
    requests_.erase(found);
  }
  if (request.slot) request.slot->Release();
  AnswerUnhandled(request, path_code);
}

void CJzHandleTaskMgr::AnswerUnhandled(PendingRequest& request, long path_code) {
  IJzResult* result = request.result;
  if (result == nullptr) {
    result = CHandleResultHelper::MakeErrorResult(request.path.c_str(), path_code);
  }
  PostDetached(result, std::move(request.callbacks));
}

void CJzHandleTaskMgr::AnswerOne(IJzResult* result, ResultFunc callback, bool detached) noexcept {
  Callbacks callbacks;
  try {
    callbacks.reserve(1);
  } catch (const std::bad_alloc&) {
    // Not even the list can be made: the request is answered here, on the caller's thread.
    try {
      if (callback) callback(result);
    } catch (...) {
      // A callback does not unwind into the request.
    }
    return;
  }
  callbacks.push_back(std::move(callback));
  if (detached) {
    PostDetached(result, std::move(callbacks));
  } else {
    PostResult(result, std::move(callbacks));
  }
}

void CJzHandleTaskMgr::PostResult(IJzResult* result, Callbacks callbacks) {
  _nrx_smart_ptr_t<IThreadPool> pool = ResultPool();
  if (!pool || pool->GetState() != kPoolRunning) {
    try {
      CLogStream<LOG_ERROR>() << L"start thread pool failed,use local thread\n";
    } catch (const std::bad_alloc&) {
      // The line is lost; the answer is not.
    }
    PostDetached(result, std::move(callbacks));
    return;
  }
  if (process_ending.load()) {
    Withhold(std::move(callbacks), result);
    return;
  }
  try {
    auto deliver = [result, callbacks] {
      try {
        for (const ResultFunc& callback : callbacks) {
          if (callback) callback(result);
        }
      } catch (...) {
        // A callback never takes the pool's thread down.
      }
    };
    // A task the pool drops unrun, or refuses, still answers on an answer thread.
    auto dropped = [result, callbacks] { PostDetached(result, callbacks); };
    _nrx_smart_ptr_t<ITask> task;
    if (NrxSucceeded(MakeObject<CPostResultTask>(task, deliver, dropped))) {
      pool->Post(task.Get());
      return;
    }
  } catch (...) {
    // No closure could be made: delivered below.
  }
  PostDetached(result, std::move(callbacks));
}

void CJzHandleTaskMgr::PostDetached(IJzResult* result, Callbacks callbacks) {
  if (process_ending.load()) {
    Withhold(std::move(callbacks), result);
    return;
  }
  try {
    RunOnAnswerThread([result, callbacks] {
      for (const ResultFunc& callback : callbacks) {
        if (callback) callback(result);
      }
    });
  } catch (...) {
    // The closure could not be copied for want of memory: the callbacks are called here.
    for (const ResultFunc& callback : callbacks) {
      if (callback) callback(result);
    }
  }
}

bool CJzHandleTaskMgr::EndWork() {
  process_ending = true;
  std::shared_ptr<CTaskLimiter> limiter = Limiter();
  if (limiter) limiter->Shutdown();
  bool ended = true;
  if (std::shared_ptr<CLocalThreadPool> pool = HandlingPool()) {
    ended = Base::RunWithin(kJoinLimit, [pool] { pool->Stop(); }) && ended;
  }
  if (_nrx_smart_ptr_t<IThreadPool> pool = ResultPool()) {
    ended = Base::RunWithin(kJoinLimit, [pool] { pool->Stop(); }) && ended;
  }
  ended = WaitForAnswerThreads(kJoinLimit) && ended;
  if (!ended) return false;
  RequestMap left;
  {
    std::lock_guard<std::mutex> lock(requests_mutex_);
    left.swap(requests_);
  }
  for (auto& entry : left) Withhold(std::move(entry.second.callbacks), entry.second.result);
  return true;
}
