// The handling object behind the handling interface ids.
#ifndef API_HANDLE_JZ_HANDLE_IMPL_H_
#define API_HANDLE_JZ_HANDLE_IMPL_H_

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "jzsdk/jzsdk.h"

class CJzHandleTaskMgr;

// Starts and stops the process-wide handling task manager and passes every handling
// request to it; while not initialised it answers each request itself with status 2.
// Every handling object shares the task manager: the first Init starts it, the last
// release stops it. From Init to its release the object holds a base-library reference of
// its own, so the task manager outlives it whatever the host releases first. It needs the
// scan engine object initialised (handling borrows the scan manager's local engine);
// without one every handling answers 1282. It does not test the control state.
//
// Init and Release are serialised; requests may come from any thread and read the
// initialised flag as they find it; Release must not overlap other calls on the same
// object (the host's duty). No operation throws.
class CJzHandleImpl final : public IJzHandleEx {
 public:
  CJzHandleImpl() = default;
  ~CJzHandleImpl() override = default;
  CJzHandleImpl(const CJzHandleImpl&) = delete;
  CJzHandleImpl& operator=(const CJzHandleImpl&) = delete;

  // 0 initialised (also when it already was); 2 the base library cannot be had or the
  // task manager cannot start.
  long Init() override;
  // Uninit, then deletes the object. Waits (at most a few seconds) for the answer threads
  // still on their way before the base-library reference goes.
  void Release() override;
  // The task manager's code; 2 while not initialised, the result untouched.
  long SyncHandle(IJzResult* result) override;
  // fn (may be null) gets the very result passed in, once, never on the calling thread
  // while not initialised (unless no memory is left for the request: then at once, here).
  void ASyncHandle(IJzResult* result, JzResultCallback fn, void* user) override;
  // A new result the caller owns: a status-2 result while not initialised. A null path is
  // taken as "".
  IJzResult* SyncHandleFile(const char* path) override;
  IJzResult* SyncHandleFileW(const wchar_t* path) override;
  // fn gets a new result it then owns (released here when fn is null), once; with no
  // memory left for the request, at once, here, a status-4 result or null.
  void ASyncHandleFile(const char* path, JzResultCallback fn, void* user) override;
  void ASyncHandleFileW(const wchar_t* path, JzResultCallback fn, void* user) override;

 private:
  using ResultFunc = std::function<void(IJzResult*)>;

  void Uninit() noexcept;
  // Answers on an answer thread with a status-2 result for `path`.
  static void InitFailed(const char* path, const ResultFunc& callback);
  // Calls `callback` with `result` on an answer thread, or here when no closure can be made.
  static void RunAnswer(IJzResult* result, const ResultFunc& callback);

  // Atomic: requests read it while Init on another thread sets it (after task_mgr_).
  std::atomic<bool> initialised_{false};
  std::mutex mutex_;  // held for the whole of Init and Uninit
  CJzHandleTaskMgr* task_mgr_ = nullptr;
  bool holds_base_ = false;
};

#endif  // API_HANDLE_JZ_HANDLE_IMPL_H_
