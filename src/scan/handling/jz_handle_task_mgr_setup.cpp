// Set-up and shut-down of the handling task manager: its pools and its limiter.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <utility>

#include "base/config/conf_helper.h"
#include "base/loader/module_object.h"
#include "base/loader/teardown_stops.h"
#include "base/logging/logger.h"
#include "base/memory/memory_pool.h"
#include "base/object/single_instance.h"
#include "base/system/bounded_run.h"
#include "base/threads/answer_threads.h"
#include "base/threads/local_thread_pool.h"
#include "base/threads/task_limiter.h"
#include "nrx_base.h"
#include "scan/handling/jz_handle_task_mgr.h"

namespace {

constexpr int kResultPoolThreads = 1;
constexpr long kUninitialisedPathCode = JZ_STATUS_INIT_FAILURE;
// How long the teardown waits for each of the manager's thread sets.
constexpr std::chrono::milliseconds kJoinLimit{2000};

// A pool of no threads would never answer; more than the most would exhaust the host.
constexpr int kMinHandlerThreads = 1;
constexpr int kMaxHandlerThreads = 256;

CJzConfHelper* Conf() { return Base::single_instance<CJzConfHelper>::instance(); }

// "handlerthread" within its bounds (1 without a configuration).
uint32_t HandlerThreads() {
  CJzConfHelper* conf = Conf();
  int count = conf != nullptr ? conf->GetHandlerThreadCount() : 1;
  return static_cast<uint32_t>(std::clamp(count, kMinHandlerThreads, kMaxHandlerThreads));
}

// Logs a "handlerthread" below the bounds, once per start of the pool; the scan manager's
// set-up already logs one above them.
void ReportTooFewHandlerThreads() {
  CJzConfHelper* conf = Conf();
  const int count = conf != nullptr ? conf->GetHandlerThreadCount() : 1;
  if (count >= kMinHandlerThreads) return;
  CLogStream<LOG_ERROR>() << L"handlerthread[" << count << L"] is below " << kMinHandlerThreads
                          << L", " << kMinHandlerThreads << L" is used\n";
}

// A new local worker pool from the memory pool, or null when memory runs out.
std::shared_ptr<CLocalThreadPool> NewHandlingPool() noexcept {
  try {
    return std::allocate_shared<CLocalThreadPool>(
        NrxBase::memory_pool_allocator<CLocalThreadPool>());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

CJzHandleTaskMgr::CJzHandleTaskMgr() {
  Base::RegisterTeardownStop(&CJzHandleTaskMgr::EndWorkForTeardown);
}

CJzHandleTaskMgr::~CJzHandleTaskMgr() { Uninit(); }

bool CJzHandleTaskMgr::Init() {
  NrxBase::CModuleObject module(NRX_MODULE_BASE);
  if (!CreateThreadPool(module)) {
    CLogStream<LOG_ERROR>() << L"HandleThread init failed\n";
    return false;
  }
  int32_t limit = 0;
  if (CJzConfHelper* conf = Conf()) conf->GetMaxHandleTaskLimit(limit);
  std::shared_ptr<CTaskLimiter> fresh;
  try {
    fresh = std::make_shared<CTaskLimiter>(limit);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::shared_ptr<CTaskLimiter> old = Limiter();
  // Nobody may still wait in a limiter that is replaced: the old one sends its waiters
  // away first, and each answers its own request.
  if (old) old->Shutdown();
  std::lock_guard<std::mutex> lock(pool_mutex_);
  limiter_ = std::move(fresh);
  return true;
}

bool CJzHandleTaskMgr::CreateThreadPool(NrxBase::CModuleObject& module) {
  std::shared_ptr<CLocalThreadPool> pool = NewHandlingPool();
  if (!pool) {
    CLogStream<LOG_ERROR>() << L"Create ThreadPool Failed\n";
    return false;
  }
  _nrx_smart_ptr_t<IThreadPool> result_pool(module);
  // Without it results go out on answer threads.
  if (result_pool) result_pool->Start(kResultPoolThreads);
  ReportTooFewHandlerThreads();
  try {
    pool->Start(HandlerThreads());
  } catch (const std::system_error&) {
    CLogStream<LOG_ERROR>() << L"Create ThreadPool Failed\n";
    if (result_pool) result_pool->Stop();
    return false;
  }
  std::shared_ptr<CLocalThreadPool> old_pool;
  _nrx_smart_ptr_t<IThreadPool> old_result_pool;
  {
    std::lock_guard<std::mutex> lock(pool_mutex_);
    old_pool = std::exchange(handling_pool_, std::move(pool));
    old_result_pool = std::exchange(result_pool_, std::move(result_pool));
  }
  // Replaced pools are stopped outside the lock: their tasks may post results.
  if (old_pool) old_pool->Stop();
  if (old_result_pool) old_result_pool->Stop();
  return true;
}

void CJzHandleTaskMgr::Uninit() {
  _nrx_smart_ptr_t<IThreadPool> result_pool;
  std::shared_ptr<CLocalThreadPool> pool;
  std::shared_ptr<CTaskLimiter> limiter;
  {
    std::lock_guard<std::mutex> lock(pool_mutex_);
    result_pool = std::exchange(result_pool_, nullptr);
    pool = handling_pool_;
    limiter = limiter_;
  }
  if (result_pool) result_pool->Stop();
  // Queued tasks are dropped unrun; running ones end, and their answers go out on answer
  // threads now that the result pool is gone.
  if (pool) pool->Stop();
  RequestMap pending;
  {
    std::lock_guard<std::mutex> lock(requests_mutex_);
    for (auto it = requests_.begin(); it != requests_.end();) {
      if (it->second.synchronous) {
        ++it;  // its caller answers it
        continue;
      }
      auto node = requests_.extract(it++);
      pending.insert(std::move(node));
    }
  }
  for (auto& entry : pending) AnswerUnhandled(entry.second, kUninitialisedPathCode);
  // Callers waiting for a slot return; their requests were answered above.
  if (limiter) limiter->Shutdown();
}

bool CJzHandleTaskMgr::EnsurePool() {
  std::lock_guard<std::mutex> lock(pool_mutex_);
  if (!handling_pool_) return false;
  const int32_t state = handling_pool_->GetState();
  if (state == CLocalThreadPool::kStopped || state == CLocalThreadPool::kNeverStarted) {
    try {
      handling_pool_->Start(HandlerThreads());
    } catch (...) {
      return false;  // no thread or no memory for one: the pool stays as it was
    }
  }
  return true;
}

std::shared_ptr<CLocalThreadPool> CJzHandleTaskMgr::HandlingPool() {
  std::lock_guard<std::mutex> lock(pool_mutex_);
  return handling_pool_;
}

_nrx_smart_ptr_t<IThreadPool> CJzHandleTaskMgr::ResultPool() {
  std::lock_guard<std::mutex> lock(pool_mutex_);
  return result_pool_;
}

std::shared_ptr<CTaskLimiter> CJzHandleTaskMgr::Limiter() {
  std::lock_guard<std::mutex> lock(pool_mutex_);
  return limiter_;
}

bool CJzHandleTaskMgr::EndWorkForTeardown() {
  CJzHandleTaskMgr* manager = Base::single_instance<CJzHandleTaskMgr>::existing();
  return manager == nullptr || manager->EndWork();
}
