// The process-wide runner of handling requests: repair or deletion of what a scan found,
// or of a file named by path.
#ifndef SCAN_HANDLING_JZ_HANDLE_TASK_MGR_H_
#define SCAN_HANDLING_JZ_HANDLE_TASK_MGR_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/object/nrx_smart_ptr.h"
#include "jz_scan_item.h"
#include "jzsdk/jzsdk.h"
#include "nrx_task.h"
#include "scan/handling/handle_callback.h"

class CLocalThreadPool;
class CTaskLimiter;
namespace NrxBase {
class CModuleObject;
}

// Turns a handling request into a scan item bound to itself and a handling task: a
// result's own item, or a new path item whose only engine is the local one. Synchronous
// requests run on the caller's thread; asynchronous ones run on the handling pool behind
// the "max_handletasklimit" limiter and are answered on the one-thread result pool, or on
// a counted answer thread when that pool is not running.
//
// Every asynchronous request is answered exactly once: by its completion, at once when it
// cannot be built or queued, or by Uninit, which answers what is still pending (the
// caller's own result unchanged, or a status-2 error result for a path). One item is never
// handled twice at once: a request for an item already being handled runs no task (see
// BuildItemFromResult). One instance per process (Base::single_instance<CJzHandleTaskMgr>);
// the handling object serialises Init and Uninit, the requests may come from any thread.
class CJzHandleTaskMgr final : public IHandleCallBack {
 public:
  // A request's answer: called once with the result (see the request operations for who
  // owns it).
  using ResultFunc = std::function<void(IJzResult*)>;

  CJzHandleTaskMgr();
  ~CJzHandleTaskMgr();
  CJzHandleTaskMgr(const CJzHandleTaskMgr&) = delete;
  CJzHandleTaskMgr& operator=(const CJzHandleTaskMgr&) = delete;

  // Starts fresh pools and a fresh limiter; false when the handling pool cannot be made.
  bool Init();
  // Stops both pools, answers every pending asynchronous request, and shuts the limiter
  // down so that callers waiting in it return (and are answered).
  void Uninit();

  // 0 the handling ran (the result's handle status and member statuses are updated in
  // place); 1 the result's item is being handled by another request (nothing touched);
  // 4 no memory; 1283 not a detection (its handle status becomes 1283); 1284 no result, or
  // a result without a scan item (nothing touched). REQUIRES: `result` is the library's.
  long SyncHandle(IJzResult* result);
  // `callback` gets the very result passed in (null for none): handled, with handle
  // status 1283 when it needed no handling, or unchanged when it could not be handled.
  // A request for an item whose asynchronous handling is in flight shares that request's
  // answer; one for an item under synchronous handling, or one that cannot join for want
  // of memory, is answered with null at once. Never throws.
  void ASyncHandle(IJzResult* result, ResultFunc callback);
  // A new result the caller owns (null only when no memory is left).
  IJzResult* SyncHandleFile(const char* path);
  // `callback` gets a new result that passes to it (null only when no memory is left).
  // Never throws.
  void ASyncHandleFile(const char* path, ResultFunc callback);

  int OnHandled(_nrx_smart_ptr_t<IJZScanItem> item, IJzResult* result) override;
  int OnPathHandled(_nrx_smart_ptr_t<IJZScanItem> item) override;

  // The exit-time and unload teardown step: ends both pools, waiting for each at most two
  // seconds, and keeps what is still pending unanswered (the process is ending). True when
  // every thread ended in time.
  static bool EndWorkForTeardown();

 private:
  // The items being handled, ordered by address; each key holds a counted reference.
  struct ItemOrder {
    bool operator()(const _nrx_smart_ptr_t<IJZScanItem>& a,
                    const _nrx_smart_ptr_t<IJZScanItem>& b) const {
      return a.Get() < b.Get();
    }
  };
  // One item under handling. A synchronous request's entry only keeps other requests off
  // the item; an asynchronous one holds what answering the request needs.
  struct PendingRequest {
    bool synchronous = false;
    std::vector<ResultFunc> callbacks;   // the request's, then those that joined it
    IJzResult* result = nullptr;         // the caller's result; null for a path request
    std::string path;                    // a path request's path
    std::shared_ptr<CTaskLimiter> slot;  // the limiter the request holds a slot of
  };
  using Callbacks = std::vector<ResultFunc>;
  using RequestMap = std::map<_nrx_smart_ptr_t<IJZScanItem>, PendingRequest, ItemOrder>;

  // Set-up steps.
  bool CreateThreadPool(NrxBase::CModuleObject& module);
  bool EnsurePool();
  std::shared_ptr<CLocalThreadPool> HandlingPool();
  _nrx_smart_ptr_t<IThreadPool> ResultPool();
  std::shared_ptr<CTaskLimiter> Limiter();

  // Request steps: each answers a code of SyncHandle, with `task` set when one must run.
  // `callback` is null for a synchronous request; it is moved from only when it was stored
  // with the request, so a caller whose request failed still holds it to answer.
  long BuildItemFromResult(_nrx_smart_ptr_t<ITask>& task, IJzResult* result, ResultFunc* callback);
  long BuildItemFromPath(_nrx_smart_ptr_t<ITask>& task, const char* path, ResultFunc* callback);
  bool BuildHandleItem(const std::wstring& path, IJZScanItem* item);
  bool BuildHandleBasicInfo(const std::wstring& path, _nrx_smart_ptr_t<IASBundle>& bundle);
  // Links the item to this manager and `result` and writes its handling mark: -17 for a
  // synchronous request, 0 otherwise. A path item gets the local engine alone.
  void BindHandleItem(IJZScanItem* item, IJzResult* result, bool synchronous);
  // Takes a limiter slot and queues the task; a request that cannot be queued is answered.
  void SubmitHandleTask(const _nrx_smart_ptr_t<ITask>& task, IJZScanItem* item);
  // Ends the item's request with `result`: takes its entry, gives its slot back and posts
  // the result to its callbacks. False, touching nothing, when no entry was left.
  bool CompleteHandle(IJZScanItem* item, IJzResult* result);
  // Answers the item's pending request as not handled (see Uninit), when it is pending.
  void AnswerUnhandled(IJZScanItem* item, long path_code);
  static void AnswerUnhandled(PendingRequest& request, long path_code);
  // Answers one request that was not stored: as PostResult (PostDetached when `detached`),
  // or on this thread when not even the list to carry the callback can be made.
  void AnswerOne(IJzResult* result, ResultFunc callback, bool detached) noexcept;
  // Calls each callback in turn with `result`, on the result pool when it runs, else on a
  // counted answer thread.
  void PostResult(IJzResult* result, Callbacks callbacks);
  static void PostDetached(IJzResult* result, Callbacks callbacks);
  // Forgets the synchronous entry of `item`.
  void EndSyncHandling(IJZScanItem* item);
  bool EndWork();

  std::mutex pool_mutex_;  // guards both pools and the limiter pointer
  std::shared_ptr<CLocalThreadPool> handling_pool_;
  _nrx_smart_ptr_t<IThreadPool> result_pool_;
  RequestMap requests_;
  std::mutex requests_mutex_;  // never held while a result is posted or the limiter waits
  std::shared_ptr<CTaskLimiter> limiter_;
};

#endif  // SCAN_HANDLING_JZ_HANDLE_TASK_MGR_H_
