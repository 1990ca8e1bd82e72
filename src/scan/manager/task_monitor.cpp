#include "scan/manager/task_monitor.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/config/conf_helper.h"
#include "base/logging/logger.h"
#include "base/object/single_instance.h"
#include "base/threads/local_thread_pool.h"
#include "scan/tasks/net_scan_task.h"

CThreadTaskMonitor::CThreadTaskMonitor()
    : monitor_thread_(std::make_unique<std::thread>(&CThreadTaskMonitor::MonitorLoop, this)) {}

CThreadTaskMonitor::~CThreadTaskMonitor() { Stop(); }

void CThreadTaskMonitor::LoadBatchLimit() {
  int32_t limit = 0;
  CJzConfHelper* conf = Base::single_instance<CJzConfHelper>::instance();
  if (conf == nullptr || !conf->GetMaxBatchQueryLimit(limit) || limit < 0) limit = 0;
  batch_size_ = static_cast<uint32_t>(limit);
  batching_ = limit != 0;
}

bool CThreadTaskMonitor::SetPool(int kind, std::shared_ptr<CLocalThreadPool> pool,
                                 int thread_count) {
  auto record = std::make_shared<TaskInfo>();
  record->pool = std::move(pool);
  record->thread_count = thread_count;
  if (kind == kBatchTaskKind) std::atomic_store(&batch_record_, std::move(record));
  if (kind == kScanTaskKind) std::atomic_store(&scan_record_, std::move(record));
  return true;
}

std::shared_ptr<CThreadTaskMonitor::TaskInfo> CThreadTaskMonitor::Record(int kind) const {
  if (kind == kBatchTaskKind) return std::atomic_load(&batch_record_);
  if (kind == kScanTaskKind) return std::atomic_load(&scan_record_);
  return nullptr;
}

bool CThreadTaskMonitor::Submit(int kind, const _nrx_smart_ptr_t<ITask>& task) {
  std::shared_ptr<TaskInfo> record = Record(kind);
  if (!record || !task) return false;
  _nrx_smart_ptr_t<ITaskInner> inner(task);
  // Only a task that will report its end is counted, so the count can come back to 0.
  if (inner && inner->SetObserver(this)) ++record->running;
  if (kind == kBatchTaskKind && batching_) {
    AddPending(task);
  } else if (record->pool) {
    record->pool->Post(task);
  }
  return true;
}

void CThreadTaskMonitor::AddPending(const _nrx_smart_ptr_t<ITask>& task) {
  std::lock_guard<std::mutex> lock(pending_lock_);
  // Stop sets the flag before it empties the list under this lock, so a step handed on from here is
  // either emptied with the list or never added (and answered on release).
  if (stopped_) return;
  pending_.push_back(task);
  if (pending_.size() % batch_size_ == 0) wake_.Post();
}

int CThreadTaskMonitor::OnTaskFinished(int kind) {
  std::shared_ptr<TaskInfo> record = Record(kind);
  if (!record) return 1;
  // Never below 0: a restart resets the count while older tasks may still end.
  uint32_t count = record->running.load();
  while (count > 0 && !record->running.compare_exchange_weak(count, count - 1)) {
  }
  if (batching_ && kind == kScanTaskKind && count <= 1) wake_.Post();
  return 1;
}

bool CThreadTaskMonitor::ProcessBatch() {
  std::vector<_nrx_smart_ptr_t<ITask>> taken;
  {
    std::lock_guard<std::mutex> lock(pending_lock_);
    if (pending_.empty()) return false;
    size_t count = std::min<size_t>(std::max<uint32_t>(batch_size_, 1), pending_.size());
    for (size_t i = 0; i < count; ++i) {
      taken.push_back(std::move(pending_.front()));
      pending_.pop_front();
    }
  }
  CNetScanTask::ItemList items;
  for (_nrx_smart_ptr_t<ITask>& task : taken) {
    auto* step = dynamic_cast<CNetScanTask*>(task.Get());
    if (step != nullptr) items.push_back(step->TakeItem());
  }
  taken.clear();  // each ends without an item and reports nothing but its end

  _nrx_smart_ptr_t<ITask> batch;
  MakeObject<CNetScanTask>(batch);
  if (!batch) {
    // The items were taken out of their tasks and must still be answered.
    CNetScanTask::ReportStopped(items.data(), items.size());
    return true;
  }
  static_cast<CNetScanTask*>(batch.Get())->SetBatch(std::move(items));
  std::shared_ptr<TaskInfo> record = Record(kBatchTaskKind);
  if (record && record->pool) record->pool->Post(batch);
  return true;  // a batch the pool refused answers its items when released here
}

void CThreadTaskMonitor::RestartPoolIfNeeded(const std::shared_ptr<TaskInfo>& record) {
  if (!record || !record->pool) return;
  int32_t state = record->pool->GetState();
  if (state != CLocalThreadPool::kStopped && state != CLocalThreadPool::kNeverStarted) return;
  CLogStream<LOG_INFO>() << L"Start ThreadPool[" << static_cast<const void*>(record.get())
                         << L"],ThreadNum [" << record->thread_count << L"]\n";
  record->running = 0;
  try {
    // The scan manager's set-up bounds the thread counts it gives (at least one).
    record->pool->Start(static_cast<uint32_t>(record->thread_count));
  } catch (const std::exception&) {
    // The pool stays stopped: it refuses what is posted, and each refused task answers its
    // item as stopped.
    CLogStream<LOG_ERROR>() << L"Start ThreadPool[" << static_cast<const void*>(record.get())
                            << L"] failed\n";
  }
}

bool CThreadTaskMonitor::Start() {
  std::lock_guard<std::recursive_mutex> lock(start_lock_);
  RestartPoolIfNeeded(Record(kBatchTaskKind));
  RestartPoolIfNeeded(Record(kScanTaskKind));
  if (stopped_) {
    stopped_ = false;
    if (!monitor_thread_) {
      try {
        monitor_thread_ = std::make_unique<std::thread>(&CThreadTaskMonitor::MonitorLoop, this);
      } catch (const std::exception&) {
        // Without its thread the monitor stays stopped, so cloud steps handed to it are
        // answered as stopped instead of waiting for a batch that never comes.
        stopped_ = true;
        return false;
      }
    }
  }
  return true;
}

bool CThreadTaskMonitor::Stop() {
  std::lock_guard<std::recursive_mutex> lock(start_lock_);
  if (stopped_) return true;
  stopped_ = true;
  wake_.PostAll();
  if (monitor_thread_ && monitor_thread_->joinable()) monitor_thread_->join();
  monitor_thread_.reset();
  std::list<_nrx_smart_ptr_t<ITask>> dropped;
  {
    std::lock_guard<std::mutex> pending(pending_lock_);
    dropped.swap(pending_);
  }
  // Outside the lock: each dropped step answers its item as stopped.
  dropped.clear();
  for (int kind : {kBatchTaskKind, kScanTaskKind}) {
    std::shared_ptr<TaskInfo> record = Record(kind);
    if (record && record->pool) record->pool->Stop();
  }
  return true;
}

void CThreadTaskMonitor::MonitorLoop() {
  for (;;) {
    wake_.Wait();
    if (stopped_) return;
    ProcessBatch();
  }
}
