#include "base/threads/local_thread_pool.h"

#include <exception>
#include <utility>

#include "base/logging/logger.h"
#include "base/system/static_tls.h"
#include "hullapi/hullapi_string.h"

namespace {

// Set on a worker that its own pool let go of (Stop ran on that worker): the pool may be
// gone by the time the worker's task is released, so the worker ends without touching it.
JZSDK_STATIC_TLS thread_local bool worker_let_go = false;

// A task's exception ends at the worker that ran it: the worker logs it and goes on.
void RunTask(ITask* task) {
  try {
    task->Run(nullptr);
  } catch (const std::exception& error) {
    CLogStream<LOG_ERROR>() << L"thread id[" << std::this_thread::get_id() << L"] task failed["
                            << Utf8ToW(error.what()) << L"]\n";
  } catch (...) {
    CLogStream<LOG_ERROR>() << L"thread id[" << std::this_thread::get_id()
                            << L"] task failed[unknown exception]\n";
  }
}

}  // namespace

CLocalThreadPool::~CLocalThreadPool() {
  Stop();
  std::deque<_nrx_smart_ptr_t<ITask>> left;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    left.swap(tasks_);
  }
  left.clear();  // released outside the lock, like the ones Stop drops
}

bool CLocalThreadPool::Start(uint32_t threads) {
  if (state_ == kStarted) return true;
  std::lock_guard<std::recursive_mutex> state_lock(state_mutex_);
  if (state_ == kStarted) return true;
  stop_ = false;
  try {
    for (uint32_t i = 0; i < threads; ++i)
      threads_.emplace_back(&CLocalThreadPool::WorkerThread, this);
  } catch (...) {
    // Workers left running under an unchanged state would outlive the pool when that state
    // is "stopped" (Stop and the destructor would skip them), so the ones started end here.
    EndWorkers();
    throw;
  }
  state_ = kStarted;
  CLogStream<LOG_ERROR>() << L"ThreadPool[" << static_cast<const void*>(this) << L"] start ["
                          << threads << L"]\n";
  return true;
}

bool CLocalThreadPool::Stop() {
  if (state_ == kStopped) return true;
  std::lock_guard<std::recursive_mutex> state_lock(state_mutex_);
  if (state_ == kStopped) return true;
  stop_ = true;
  state_ = kStopped;
  std::deque<_nrx_smart_ptr_t<ITask>> dropped;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    dropped.swap(tasks_);
    wake_up_.notify_all();
  }
  dropped.clear();
  EndWorkers();
  CLogStream<LOG_ERROR>() << L"ThreadPool[" << static_cast<const void*>(this) << L"] stop\n";
  return true;
}

bool CLocalThreadPool::Post(const _nrx_smart_ptr_t<ITask>& task) {
  {
    // Tested under the queue's lock, which Stop takes after setting the flags: a task is
    // either in the queue that Stop drops, or refused here, never stranded.
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (state_ == kStopped || stop_) return false;
    tasks_.push_back(task);
  }
  wake_up_.notify_one();
  return true;
}

void CLocalThreadPool::EndWorkers() {
  {
    // Set under the lock, so no worker between its test and its wait misses the wake-up.
    std::lock_guard<std::mutex> lock(queue_mutex_);
    stop_ = true;
  }
  const std::thread::id self = std::this_thread::get_id();
  for (std::thread& thread : threads_) {
    wake_up_.notify_all();
    if (thread.get_id() == self) {
      // A worker cannot join itself: it ends on its own once its task is released.
      thread.detach();
      worker_let_go = true;
    } else if (thread.joinable()) {
      const std::thread::id id = thread.get_id();
      CLogStream<LOG_DEBUG>() << L"wait thread [" << id << L"]\n";
      thread.join();
      CLogStream<LOG_DEBUG>() << L"thread [" << id << L"] stop\n";
    }
  }
  threads_.clear();
}

void CLocalThreadPool::WorkerThread() {
  CLogStream<LOG_INFO>() << L"thread id[" << std::this_thread::get_id() << L"] begin work\n";
  for (;;) {
    _nrx_smart_ptr_t<ITask> task;
    {
      std::unique_lock<std::mutex> lock(queue_mutex_);
      wake_up_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
      if (stop_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    RunTask(task.Get());
    task = nullptr;  // may run the pool's destructor, when the task held its last holder
    if (worker_let_go) return;
  }
}
