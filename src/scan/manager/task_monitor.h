// Stands between the scan manager and its scan and batch pools, and gathers the cloud
// steps of asynchronous items into batches.
#ifndef SCAN_MANAGER_TASK_MONITOR_H_
#define SCAN_MANAGER_TASK_MONITOR_H_

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "base/object/nrx_smart_ptr.h"
#include "nrx_task.h"
#include "scan/manager/wake_semaphore.h"

class CLocalThreadPool;

// Posts scan tasks straight to the scan pool. Batch tasks wait in a pending list while
// batching is on; the monitor's thread joins up to the batch size of them into one task
// on the batch pool, at once when a batch is full and otherwise when the scan pool has no
// task left in flight. It is the observer every submitted task tells when it ends.
// Stopping discards the pending steps and the pools' queues; discarded tasks answer their
// items as stopped when they are released. Start and Stop are serialised as a whole;
// Submit and the task ends may come from any thread.
class CThreadTaskMonitor final : public ITaskObserver {
 public:
  // Task kinds: the kind a task is submitted with and tells OnTaskFinished when it ends.
  static constexpr int kBatchTaskKind = 1;  // a CNetScanTask, on the batch pool
  static constexpr int kScanTaskKind = 2;   // a CScanTask, on the scan pool
  // Monitor states, the answers of GetState.
  static constexpr int kStateRunning = 1;
  static constexpr int kStateStopped = 3;

  // The pool of one task kind and the tasks of that kind in flight.
  struct TaskInfo {
    std::shared_ptr<CLocalThreadPool> pool;
    std::atomic<uint32_t> running{0};
    int thread_count = 0;
  };

  // Starts the monitor thread; batching stays off until LoadBatchLimit.
  CThreadTaskMonitor();
  ~CThreadTaskMonitor();
  CThreadTaskMonitor(const CThreadTaskMonitor&) = delete;
  CThreadTaskMonitor& operator=(const CThreadTaskMonitor&) = delete;

  // Takes the batch size from config_keys::kMaxBatchQueryLimit; batching is off when the
  // configuration yields no value or a value of 0 or below. Called at each set-up of the
  // scan manager, before Start.
  void LoadBatchLimit();
  // Replaces the record of a task kind; other kinds change nothing. True.
  bool SetPool(int kind, std::shared_ptr<CLocalThreadPool> pool, int thread_count);
  // Restarts whichever pool is stopped or was never started and, when stopped, runs again
  // with a new monitor thread. True; false, with the monitor still stopped, when its thread
  // cannot be started. A pool whose threads cannot be started stays stopped.
  bool Start();
  // Ends the monitor thread, drops the pending steps, then stops the batch and scan pools.
  // Does nothing when stopped. True.
  bool Stop();
  // Sets the monitor as the task's observer and queues the task; false when the kind has
  // no record. A task that is not queued (stopped monitor, refusing pool) is released by
  // the caller's reference and answers its items itself.
  bool Submit(int kind, const _nrx_smart_ptr_t<ITask>& task);
  // A submitted task of `kind` ended. Answers 1.
  int OnTaskFinished(int kind) override;
  int GetState() const { return stopped_ ? kStateStopped : kStateRunning; }

 private:
  std::shared_ptr<TaskInfo> Record(int kind) const;
  void AddPending(const _nrx_smart_ptr_t<ITask>& task);
  // Posts one batch of pending steps; false when none was pending.
  bool ProcessBatch();
  void RestartPoolIfNeeded(const std::shared_ptr<TaskInfo>& record);
  void MonitorLoop();

  std::atomic<bool> stopped_{false};
  std::atomic<bool> batching_{false};
  std::atomic<uint32_t> batch_size_{0};
  // Read and replaced only through std::atomic_load / std::atomic_store.
  std::shared_ptr<TaskInfo> batch_record_;
  std::shared_ptr<TaskInfo> scan_record_;
  std::list<_nrx_smart_ptr_t<ITask>> pending_;  // oldest first
  CWakeSemaphore wake_;
  std::unique_ptr<std::thread> monitor_thread_;
  std::mutex pending_lock_;
  std::recursive_mutex start_lock_;  // held through the whole of Start and Stop
};

#endif  // SCAN_MANAGER_TASK_MONITOR_H_
