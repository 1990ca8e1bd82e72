#include "api/handle/jz_handle_impl.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <new>

#include "api/front_object_factory.h"
#include "api/result/jz_result_impl.h"
#include "base/loader/bring_up.h"
#include "base/object/single_instance.h"
#include "base/threads/answer_threads.h"
#include "hullapi/hullapi_string.h"
#include "scan/handling/jz_handle_task_mgr.h"
#include "scan/results/handle_result_helper.h"

namespace {

// How long a release waits at most for the answer threads: an answer thread only builds
// a result and calls the host, so this bounds a host callback that never returns.
constexpr std::chrono::seconds kAnswerThreadWait{5};

// The initialised handling objects, which share the task manager.
std::mutex users_mutex;
int task_mgr_users = 0;

// Calls the host's function for one request. `owns_result`: the result is new and passes
// to fn, so it is released when there is no fn to take it.
void CallHost(JzResultCallback fn, void* user, bool owns_result, IJzResult* result) noexcept {
  try {
    if (fn != nullptr) {
      fn(result, user);
    } else if (owns_result && result != nullptr) {
      result->Release();
    }
  } catch (...) {
    // The host's callback does not unwind into the library.
  }
}

std::function<void(IJzResult*)> CallResultCallBack(JzResultCallback fn, void* user,
                                                   bool owns_result) {
  return [fn, user, owns_result](IJzResult* result) { CallHost(fn, user, owns_result, result); };
}

// A wide path in the path form, converted without the base library, which may be down.
std::string PathToUtf8(const wchar_t* path) {
  std::string utf8;
  const size_t length = SafeWcsLen(path);
  if (length <= INT32_MAX) Utf32ToUtf8PathString(path, static_cast<int32_t>(length), utf8);
  return utf8;
}

}  // namespace

long CJzHandleImpl::Init() {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    if (initialised_) return 0;
    if (!holds_base_) {
      if (InitBase() != 1) return JZ_STATUS_INIT_FAILURE;
      holds_base_ = true;
    }
    CJzHandleTaskMgr* task_mgr = Base::single_instance<CJzHandleTaskMgr>::instance();
    if (task_mgr == nullptr) return JZ_STATUS_INIT_FAILURE;
    task_mgr_ = task_mgr;
    std::lock_guard<std::mutex> users_lock(users_mutex);
    if (task_mgr_users == 0 && !task_mgr->Init()) return JZ_STATUS_INIT_FAILURE;
    ++task_mgr_users;
    initialised_ = true;
    return 0;
  } catch (...) {
    return JZ_STATUS_INIT_FAILURE;
  }
}

void CJzHandleImpl::Release() {
  Uninit();
  delete this;
}

void CJzHandleImpl::Uninit() noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool was_initialised = initialised_.exchange(false);
    if (was_initialised && task_mgr_ != nullptr) {
      std::lock_guard<std::mutex> users_lock(users_mutex);
      if (--task_mgr_users == 0) task_mgr_->Uninit();
    }
    if (!holds_base_) return;
    // Answers still on their way are waited for, so that none outlives the base library
    // whose pool holds their results.
    WaitForAnswerThreads(kAnswerThreadWait);
    UninitBase();
    holds_base_ = false;
  } catch (...) {
    // A lock that cannot be taken leaves the object as it is; it is deleted next.
  }
}

long CJzHandleImpl::SyncHandle(IJzResult* result) {
  try {
    return initialised_ ? task_mgr_->SyncHandle(result) : static_cast<long>(JZ_STATUS_INIT_FAILURE);
  } catch (...) {
    return JZ_STATUS_OUT_OF_MEMORY;
  }
}

void CJzHandleImpl::ASyncHandle(IJzResult* result, JzResultCallback fn, void* user) {
  ResultFunc callback;
  try {
    callback = CallResultCallBack(fn, user, false);
  } catch (...) {
    CallHost(fn, user, false, result);  // no memory for the request: answered here
    return;
  }
  if (initialised_) {
    task_mgr_->ASyncHandle(result, std::move(callback));
  } else {
    RunAnswer(result, callback);  // not initialised: the very result, untouched
  }
}

IJzResult* CJzHandleImpl::SyncHandleFile(const char* path) {
  try {
    if (initialised_) return task_mgr_->SyncHandleFile(path != nullptr ? path : "");
    return CHandleResultHelper::MakeHeapErrorResult(path, JZ_STATUS_INIT_FAILURE);
  } catch (...) {
    return nullptr;
  }
}

IJzResult* CJzHandleImpl::SyncHandleFileW(const wchar_t* path) {
  try {
    const std::string utf8 = PathToUtf8(path);
    return SyncHandleFile(utf8.c_str());
  } catch (...) {
    return nullptr;
  }
}

void CJzHandleImpl::ASyncHandleFile(const char* path, JzResultCallback fn, void* user) {
  const char* text = path != nullptr ? path : "";
  ResultFunc callback;
  try {
    callback = CallResultCallBack(fn, user, true);
  } catch (...) {
    // No memory for the request: answered here.
    CallHost(fn, user, true,
             CHandleResultHelper::MakeHeapErrorResult(text, JZ_STATUS_OUT_OF_MEMORY));
    return;
  }
  if (initialised_) {
    task_mgr_->ASyncHandleFile(text, std::move(callback));
  } else {
    InitFailed(text, callback);
  }
}

void CJzHandleImpl::ASyncHandleFileW(const wchar_t* path, JzResultCallback fn, void* user) {
  std::string utf8;
  try {
    utf8 = PathToUtf8(path);
  } catch (...) {
    // No memory for the path: answered here, with a result that cannot name it.
    CallHost(fn, user, true, CHandleResultHelper::MakeHeapErrorResult("", JZ_STATUS_OUT_OF_MEMORY));
    return;
  }
  ASyncHandleFile(utf8.c_str(), fn, user);
}

void CJzHandleImpl::InitFailed(const char* path, const ResultFunc& callback) {
  // Made now, while the caller's text is still there: the caller may free it at once.
  RunAnswer(CHandleResultHelper::MakeHeapErrorResult(path, JZ_STATUS_INIT_FAILURE), callback);
}

void CJzHandleImpl::RunAnswer(IJzResult* result, const ResultFunc& callback) {
  try {
    RunOnAnswerThread([result, callback] { callback(result); });
  } catch (...) {
    // No memory for the closure: answered here instead.
    callback(result);
  }
}

IJzHandleEx* NewHandleObject() { return new (std::nothrow) CJzHandleImpl(); }
