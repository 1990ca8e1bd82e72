// Ending the scan manager's threads when the process exits, or the library is unloaded,
// with requests in flight.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "base/object/single_instance.h"
#include "base/system/bounded_run.h"
#include "base/threads/answer_threads.h"
#include "base/threads/local_thread_pool.h"
#include "base/threads/task_limiter.h"
#include "scan/manager/jz_scan_mgr.h"
#include "scan/manager/task_monitor.h"

namespace {

// How long the teardown waits for each of the manager's thread sets.
constexpr std::chrono::milliseconds kJoinLimit{2000};

// Process-wide and trivially destructible: the flag stays readable by every thread, and by
// the tasks a pool drops, however late they come.
std::atomic<bool> process_ending{false};

// The completion functions of the requests the process ended before they were answered.
// Calling one would answer the host while it exits; destroying one would lose the request
// record it owns. Kept, reachable, until the process is gone.
std::mutex withheld_mutex;
std::vector<CJzScanMgr::ResultFunc>* withheld = nullptr;

}  // namespace

bool CJzScanMgr::IsProcessEnding() { return process_ending.load(); }

void CJzScanMgr::Withhold(ResultFunc done, IJzResult* result) {
  if (result != nullptr) result->Release();
  if (!done) return;
  try {
    std::lock_guard<std::mutex> lock(withheld_mutex);
    if (withheld == nullptr) withheld = new std::vector<ResultFunc>();
    withheld->push_back(std::move(done));
  } catch (...) {
    // No memory left to keep it: the function goes, uncalled.
  }
}

bool CJzScanMgr::EndWorkForTeardown() {
  CJzScanMgr* manager = Base::single_instance<CJzScanMgr>::existing();
  return manager == nullptr || manager->EndWork();
}

bool CJzScanMgr::EndWork() {
  process_ending = true;
  // A task waiting for an engine instance stops waiting, and hosts waiting for a slot go.
  shutting_down_ = true;
  if (limiter_) limiter_->Shutdown();
  bool ended = true;
  if (CThreadTaskMonitor* monitor = monitor_.get()) {
    ended = Base::RunWithin(kJoinLimit, [monitor] { monitor->Stop(); }) && ended;
  }
  if (std::shared_ptr<CLocalThreadPool> pool = process_pool_) {
    ended = Base::RunWithin(kJoinLimit, [pool] { pool->Stop(); }) && ended;
  }
  if (_nrx_smart_ptr_t<IThreadPool> pool = result_pool_) {
    ended = Base::RunWithin(kJoinLimit, [pool] { pool->Stop(); }) && ended;
  }
  // The detached threads that stood in for the result pool are counted: wait for them too.
  ended = WaitForAnswerThreads(kJoinLimit) && ended;
  if (!ended) return false;
  // Every task has ended and answered nothing; what is left in the table is withheld too.
  CompletionTable left;
  {
    std::lock_guard<std::mutex> lock(completion_lock_);
    left.swap(completions_);
  }
  for (auto& entry : left) Withhold(std::move(entry.second.done), nullptr);
  return true;
}
