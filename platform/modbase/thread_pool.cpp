#include "thread_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "module_events.h"
#include "standin_hooks.h"

namespace standin {

namespace {

constexpr int kNotStarted = 0;
constexpr int kRunning = 1;
constexpr int kStopped = 3;

}  // namespace

struct PoolCore {
  std::mutex mutex;
  std::condition_variable wake;      // workers: a task was queued or their generation ended
  std::condition_variable settled;   // Stop: a task ended or a worker entered Stop
  std::deque<ITask*> queue;          // each holds the queue's reference
  std::vector<std::thread> threads;  // workers not yet joined or detached
  // Threads that run Work now, also detached ones. Kept here, not in a thread_local: the
  // leak checker misreads the dynamic thread-local storage of a dlopen'ed library.
  std::vector<std::thread::id> workers;
  // Written under the mutex; GetState reads it without, so that asking the state before
  // every Post does not queue the askers behind the workers on the mutex.
  std::atomic<int> state{kNotStarted};
  // Changed by every Start and Stop; a worker ends once it differs from the one it was
  // started with, so workers of an earlier run never take tasks of a later one.
  uint64_t generation = 0;
  int running = 0;        // tasks taken and not yet released
  int stopping = 0;       // of those, tasks inside Stop on their own worker
  int waiting_stops = 0;  // Stop calls waiting on `settled`; only they need the task ends
  int idle = 0;           // workers waiting on `wake`; only they need a Post's wake-up
};

namespace {

// One worker of the run `generation`. It holds the core, not the pool: a worker detached by
// Stop may finish its task after the pool is gone, and then touches only the core.
void Work(std::shared_ptr<PoolCore> core, uint64_t generation, IThreadPool* pool) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(core->mutex);
  core->workers.push_back(self);
  for (;;) {
    ++core->idle;
    core->wake.wait(lock, [&] { return core->generation != generation || !core->queue.empty(); });
    --core->idle;
    if (core->generation != generation) {
      core->workers.erase(std::find(core->workers.begin(), core->workers.end(), self));
      return;
    }
    ITask* task = core->queue.front();
    core->queue.pop_front();
    ++core->running;
    lock.unlock();
    BumpModuleEvent("threadpool.run");
    task->Run(pool);
    task->Release();
    lock.lock();
    --core->running;
    if (core->waiting_stops > 0) core->settled.notify_all();
  }
}

}  // namespace

namespace {

// Test switch: while set, Start refuses (NrxStandInThreadPoolRefuseStart).
std::atomic<int> g_refuse_start{0};

}  // namespace

extern "C" NRX_STANDIN_EXPORT void NrxStandInThreadPoolRefuseStart(int refuse) {
  g_refuse_start = refuse;
}

ThreadPool::ThreadPool() : core_(std::make_shared<PoolCore>()) {}

ThreadPool::~ThreadPool() { Stop(); }

HRESULT ThreadPool::Start(int threads) {
  if (threads < 1) {
    return NRX_E_INVALIDARG;
  }
  if (g_refuse_start) {
    return NRX_E_FAIL;
  }
  std::unique_lock<std::mutex> lock(core_->mutex);
  if (core_->state == kRunning) {
    return NRX_S_OK;
  }
  core_->state = kRunning;
  const uint64_t generation = ++core_->generation;
  // The new workers wait for the lock, so none runs before all are made.
  try {
    for (int i = 0; i < threads; ++i) {
      core_->threads.emplace_back(Work, core_, generation, static_cast<IThreadPool*>(this));
    }
  } catch (...) {  // std::system_error when the system refuses a thread, or std::bad_alloc
    lock.unlock();
    Stop();
    return NRX_E_FAIL;
  }
  return NRX_S_OK;
}

HRESULT ThreadPool::Stop() {
  bool on_own_worker = false;
  std::deque<ITask*> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    on_own_worker = std::find(core_->workers.begin(), core_->workers.end(),
                              std::this_thread::get_id()) != core_->workers.end();
    core_->state = kStopped;
    ++core_->generation;
    dropped.swap(core_->queue);
    threads.swap(core_->threads);
    core_->wake.notify_all();
  }
  // Outside the lock: a task's destruction may call the pool again.
  for (ITask* task : dropped) {
    task->Release();
  }
  {
    std::unique_lock<std::mutex> lock(core_->mutex);
    if (on_own_worker) {
      ++core_->stopping;
      core_->settled.notify_all();
    }
    ++core_->waiting_stops;
    core_->settled.wait(lock,
                        [&] { return core_->running == (on_own_worker ? core_->stopping : 0); });
    --core_->waiting_stops;
  }
  for (std::thread& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
  if (on_own_worker) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    --core_->stopping;
  }
  return NRX_S_OK;
}

HRESULT ThreadPool::Post(ITask* task) {
  if (task == nullptr) {
    return NRX_E_INVALIDARG;
  }
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->state != kRunning) {
      return NRX_E_FAIL;
    }
    try {
      core_->queue.push_back(task);
    } catch (const std::bad_alloc&) {
      return NRX_E_OUTOFMEMORY;
    }
    // The queue's reference; no worker can take the task before the lock goes.
    task->AddRef();
    BumpModuleEvent("threadpool.post");
    // Only an idle worker needs waking; a busy one takes the task when it comes back.
    if (core_->idle > 0) core_->wake.notify_one();
  }
  return NRX_S_OK;
}

int ThreadPool::GetState() { return core_->state.load(); }

}  // namespace standin
