// Scan requests of the scan manager: building items and tasks, the step callback that
// moves items between the pools, and completion.
#include <utility>

#include "api/result/get_file_info.h"
#include "api/result/jz_result_impl.h"
#include "base/bags/bundle_accessors.h"
#include "base/bags/common_bundle.h"
#include "base/bags/common_helpers.h"
#include "base/config/conf_helper.h"
#include "base/loader/teardown_stops.h"
#include "base/logging/logger.h"
#include "base/object/single_instance.h"
#include "base/system/static_tls.h"
#include "base/threads/answer_threads.h"
#include "base/threads/local_thread_pool.h"
#include "base/threads/post_result_task.h"
#include "base/threads/task_limiter.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"
#include "jz_scanner.h"
#include "scan/items/file_content.h"
#include "scan/items/scan_item.h"
#include "scan/manager/control_state.h"
#include "scan/manager/jz_scan_mgr.h"
#include "scan/manager/task_monitor.h"
#include "scan/profile/file_type_judge.h"
#include "scan/results/scan_result_helper.h"
#include "scan/tasks/net_scan_task.h"
#include "scan/tasks/scan_process_task.h"
#include "scan/tasks/scan_task.h"

namespace {

constexpr int32_t kSyncMark = -17;
constexpr int kPoolRunning = 1;
constexpr char kMemPath[] = "mem";
constexpr wchar_t kMemItemPath[] = L"Mem";
constexpr wchar_t kItemName[] = L"diskfile";
constexpr uint64_t kLargestPid = 0x7FFFFFFF;

// A synchronous scan runs entirely on its caller's thread, so a stop reported for it is
// noted here and turned into a status-5 answer once its task has run.
JZSDK_STATIC_TLS thread_local bool sync_scan_stopped = false;

// The file-type id of a path or a buffer from the recognition service; -1 when unknown or
// when the service cannot be had.
int32_t FileTypeOfPath(const std::wstring& path) {
  CGetFileInfo* recognition = CGetFileInfo::GetInstance();
  return recognition != nullptr ? recognition->GetType(path.c_str()) : -1;
}

int32_t FileTypeOfBuffer(const void* data, uint32_t size) {
  CGetFileInfo* recognition = CGetFileInfo::GetInstance();
  return recognition != nullptr ? recognition->GetBufferType(data, size) : -1;
}

// During a teardown the getters below answer null for what is already destroyed; a use
// then answers as stopped and creates nothing.
CScanResultHelper* Results() { return Base::single_instance<CScanResultHelper>::instance(); }

// A missing control state reads as stopped.
int ControlState() {
  CControlState* state = Base::single_instance<CControlState>::instance();
  return state != nullptr ? state->GetState() : JZ_CONTROL_STOPPED;
}

CJzScanItem* AsItem(IJZScanItem* item) { return static_cast<CJzScanItem*>(item); }

// The item of a file or memory request's task; null without a task.
IJZScanItem* ScanTaskItem(const _nrx_smart_ptr_t<ITask>& task) {
  return task ? static_cast<CScanTask*>(task.Get())->GetItem().Get() : nullptr;
}

// Without the result helper only a stop can be answered, with a result from the heap.
IJzResult* StoppedWithoutHelper(const std::string& path) {
  return CreateJzResultOnHeap(path, false, JZ_STATUS_USER_STOPPED, "", "");
}

IJzResult* ErrorResult(const char* path, int64_t code) {
  CScanResultHelper* results = Results();
  return results != nullptr ? results->MakeErrorResult(path, code) : StoppedWithoutHelper(path);
}

// The answer of an item whose scan was stopped (or could not go on, with `code`).
IJzResult* StoppedItemResult(IJZScanItem* item, int64_t code) {
  CScanResultHelper* results = Results();
  return results != nullptr ? results->MakeCleanResult(item, code)
                            : StoppedWithoutHelper(GetScanItemFilePathUtf8(item));
}

void LogResult(IJzResult* result) {
  if (CScanResultHelper* results = Results()) results->LogResult(result);
}

// Answers a synchronous request that never reached an engine.
IJzResult* SyncErrorResult(const char* path, int64_t code) {
  IJzResult* result = ErrorResult(path, code);
  LogResult(result);
  return result;
}

// Asks the host's SDK callback, when set, with event 2 about an item of `type`; true when
// it answers 1 (drop the item).
bool IsDroppedByHost(ISDKMainCallback* callback, int32_t type) {
  return callback != nullptr &&
         callback->OnEvent(JZ_EVENT_ITEM_QUEUED, static_cast<uint64_t>(static_cast<int64_t>(type)),
                           0) == 1;
}

// Delivers one result to its completion function.
struct PostResultClosure {
  CJzScanMgr::ResultFunc function;
  IJzResult* result;
  void operator()() const { function(result); }
};

}  // namespace

int CJzScanMgr::CreateFileScanTask(_nrx_smart_ptr_t<ITask>& task, const char* path,
                                   const ResultFunc& done) {
  std::wstring wide_path = Utf8PathToWide(path);
  // Scanning some other file than the one asked for would be wrong: a path that does not
  // convert fails the request.
  if (wide_path.empty()) return JZ_STATUS_FAILED;
  int32_t type = FileTypeOfPath(wide_path);
  if (IsDroppedByHost(sdk_callback_.load(), type)) return JZ_STATUS_USER_DROPPED;
  int32_t file_class = file_type_judge_->JudgeFileClass(type, wide_path.c_str());
  return BuildTask(task, wide_path, type, file_class, nullptr, 0, done);
}

int CJzScanMgr::CreateMemScanTask(_nrx_smart_ptr_t<ITask>& task, const void* data, uint32_t size,
                                  const ResultFunc& done) {
  // An item without its buffer would be taken for a file named "Mem".
  if (data == nullptr || size == 0) return JZ_STATUS_FAILED;
  int32_t type = FileTypeOfBuffer(data, size);
  if (IsDroppedByHost(sdk_callback_.load(), type)) return JZ_STATUS_USER_DROPPED;
  int32_t file_class = file_type_judge_->JudgeFileClass(type, kMemItemPath);
  return BuildTask(task, kMemItemPath, type, file_class, data, size, done);
}

int CJzScanMgr::BuildTask(_nrx_smart_ptr_t<ITask>& task, const std::wstring& path, int32_t type,
                          int32_t file_class, const void* data, uint32_t size,
                          const ResultFunc& done) {
  _nrx_smart_ptr_t<IJZScanItem> item;
  CJzScanItem::CreateInstance(item.ReleaseAndGetAddressOf());
  if (!item || !BuildScanItem(path, type, file_class, item.Get())) return JZ_STATUS_OUT_OF_MEMORY;
  if (data != nullptr) {
    _nrx_smart_ptr_t<IJzFileContent> content;
    item->GetContent(content.ReleaseAndGetAddressOf());
    if (!content || NrxFailed(static_cast<CJzFileContent*>(content.Get())->SetBuffer(data, size))) {
      return JZ_STATUS_OUT_OF_MEMORY;
    }
  }
  _nrx_smart_ptr_t<ITaskInner> scan_task;
  if (NrxFailed(MakeObject<CScanTask>(scan_task))) return JZ_STATUS_OUT_OF_MEMORY;
  static_cast<CScanTask*>(scan_task.Get())->SetItem(item);
  try {
    BindItem(item.Get(), !done);
    if (done) EnterCompletion(item, done);
  } catch (const std::bad_alloc&) {
    return JZ_STATUS_OUT_OF_MEMORY;
  }
  task = scan_task;
  return 0;
}

int CJzScanMgr::CreateProcessScanTask(_nrx_smart_ptr_t<ITask>& task, uint64_t pid,
                                      const ResultFunc& done) {
  // Process ids are positive 32-bit values: another would be read as some other process.
  if (pid == 0 || pid > kLargestPid) return JZ_STATUS_FAILED;
  _nrx_smart_ptr_t<ITaskInner> process_task;
  if (NrxFailed(MakeObject<CScanProcessTask>(process_task, pid))) return JZ_STATUS_FAILED;
  _nrx_smart_ptr_t<IJZScanItem> item;
  CJzScanItem::CreateInstance(item.ReleaseAndGetAddressOf());
  if (!item) return JZ_STATUS_OUT_OF_MEMORY;
  _nrx_smart_ptr_t<IASBundle> basic;
  CreateASBundle(basic.ReleaseAndGetAddressOf());
  if (!basic || item->SetBasicInfo(basic.Get()) != NRX_S_OK) return JZ_STATUS_OUT_OF_MEMORY;
  // The process task scans with its own engine and fills the item itself.
  AsItem(item.Get())->SetScanCallBack(this);
  AsItem(item.Get())->SetScanSyncMark(done ? 0 : kSyncMark);
  static_cast<CScanProcessTask*>(process_task.Get())->SetItem(item);
  try {
    if (done) EnterCompletion(item, done);
  } catch (const std::bad_alloc&) {
    return JZ_STATUS_OUT_OF_MEMORY;
  }
  task = process_task;
  return 0;
}

bool CJzScanMgr::BuildScanItem(const std::wstring& path, int32_t type, int32_t file_class,
                               IJZScanItem* item) {
  if (!BuildFileBasicInfo(path, type, file_class, item)) return false;
  _nrx_smart_ptr_t<IJzFileContent> content;
  MakeObject<CJzFileContent>(content);
  if (!content) {
    CLogStream<LOG_ERROR>() << L"Create CJzFileContent instance failed \n";
    return false;
  }
  // An item without its path would be scanned as empty content and answered as safe.
  if (content->SetPath(path.c_str()) != NRX_S_OK) return false;
  item->SetContent(content.Get());
  item->SetName(kItemName, 8);
  return true;
}

bool CJzScanMgr::BuildFileBasicInfo(const std::wstring& path, int32_t type, int32_t file_class,
                                    IJZScanItem* item) {
  _nrx_smart_ptr_t<IASBundle> basic;
  CreateASBundle(basic.ReleaseAndGetAddressOf());
  if (!basic) {
    CLogStream<LOG_ERROR>() << L"Build[" << path << L"] FileBasicInfo Failed\n";
    return false;
  }
  // Every attribute must be stored: an item that lost its path or class would be scanned
  // and answered as some other item.
  if (basic->SetWString(item_keys::kFilePath, path.c_str()) != NRX_S_OK ||
      basic->SetInt32(item_keys::kFileClassSdk, file_class) != NRX_S_OK ||
      basic->SetInt32(item_keys::kFileType, type) != NRX_S_OK ||
      item->SetBasicInfo(basic.Get()) != NRX_S_OK) {
    CLogStream<LOG_ERROR>() << L"Build[" << path << L"] FileBasicInfo Failed\n";
    return false;
  }
  return true;
}

void CJzScanMgr::BindItem(IJZScanItem* item, bool synchronous) {
  CJzScanItem* scan_item = AsItem(item);
  scan_item->SetScanCallBack(this);
  scan_item->SetScannerList(engine_ids_);
  if (synchronous) scan_item->SetScanSyncMark(kSyncMark);
}

IJzResult* CJzScanMgr::RunSync(int code, const _nrx_smart_ptr_t<ITask>& task, IJZScanItem* item,
                               const char* path) {
  if (code != 0) return SyncErrorResult(path, code);
  sync_scan_stopped = false;
  task->Run(nullptr);
  CScanResultHelper* results = Results();
  if (sync_scan_stopped || results == nullptr) {
    return StoppedItemResult(item, JZ_STATUS_USER_STOPPED);
  }
  return results->MakeScanResult(item, true);
}

IJzResult* CJzScanMgr::SyncScanFile(const char* path) {
  _nrx_smart_ptr_t<ITask> task;
  int code = CreateFileScanTask(task, path, nullptr);
  return RunSync(code, task, ScanTaskItem(task), path != nullptr ? path : "");
}

IJzResult* CJzScanMgr::SyncScanMem(const void* data, uint32_t size) {
  _nrx_smart_ptr_t<ITask> task;
  int code = CreateMemScanTask(task, data, size, nullptr);
  return RunSync(code, task, ScanTaskItem(task), kMemPath);
}

IJzResult* CJzScanMgr::SyncScanProcess(uint64_t pid) {
  CLogStream<LOG_DEBUG>() << L"Sync Scan pid[" << static_cast<unsigned long long>(pid) << L"] \n";
  _nrx_smart_ptr_t<ITask> task;
  int code = CreateProcessScanTask(task, pid, nullptr);
  IJZScanItem* item = task ? static_cast<CScanProcessTask*>(task.Get())->GetItem().Get() : nullptr;
  IJzResult* result = RunSync(code, task, item, "");
  if (code == 0) CLogStream<LOG_DEBUG>() << L"Sync Scan done\n";
  return result;
}

IJzResult* CJzScanMgr::SyncScan(IJzScanInfo* request) {
  if (request == nullptr) return SyncErrorResult("scan info", JZ_STATUS_NOT_IMPLEMENTED);
  switch (request->kind) {
    case JZ_SCAN_PATH:
      return SyncScanFile(request->target.path);
    case JZ_SCAN_BUFFER:
      return SyncScanMem(request->target.buffer, static_cast<uint32_t>(request->length));
    case JZ_SCAN_PROCESS:
      return SyncScanProcess(request->target.pid);
    case JZ_SCAN_STREAM:
      return SyncErrorResult("stream type", JZ_STATUS_NOT_IMPLEMENTED);
    default:
      return SyncErrorResult("scan info", JZ_STATUS_NOT_IMPLEMENTED);
  }
}

void CJzScanMgr::ASyncScanFile(const char* path, ResultFunc done) {
  const char* error_path = path != nullptr ? path : "";
  if (ControlState() == JZ_CONTROL_STOPPED) {
    PostResult(ErrorResult(error_path, JZ_STATUS_USER_STOPPED), std::move(done));
    return;
  }
  // Without a monitor (only after shut-down) the request still gets its answer.
  if (!EnsureMonitorRunning()) {
    PostResult(ErrorResult(error_path, JZ_STATUS_USER_STOPPED), std::move(done));
    return;
  }
  _nrx_smart_ptr_t<ITask> task;
  int code = CreateFileScanTask(task, path, done);
  if (code != 0) {
    PostResult(ErrorResult(error_path, code), std::move(done));
    return;
  }
  SubmitTask(task, CThreadTaskMonitor::kScanTaskKind, true);
}

void CJzScanMgr::ASyncScanMem(const void* data, uint32_t size, ResultFunc done) {
  if (ControlState() == JZ_CONTROL_STOPPED || !EnsureMonitorRunning()) {
    PostResult(ErrorResult(kMemPath, JZ_STATUS_USER_STOPPED), std::move(done));
    return;
  }
  _nrx_smart_ptr_t<ITask> task;
  int code = CreateMemScanTask(task, data, size, done);
  if (code != 0) {
    PostResult(ErrorResult(kMemPath, code), std::move(done));
    return;
  }
  SubmitTask(task, CThreadTaskMonitor::kScanTaskKind, true);
}

void CJzScanMgr::ASyncScan(IJzScanInfo* request, ResultFunc done) {
  if (request == nullptr) {
    PostResult(ErrorResult("scan info", JZ_STATUS_NOT_IMPLEMENTED), std::move(done));
    return;
  }
  switch (request->kind) {
    case JZ_SCAN_PATH:
      ASyncScanFile(request->target.path, std::move(done));
      return;
    case JZ_SCAN_BUFFER:
      ASyncScanMem(request->target.buffer, static_cast<uint32_t>(request->length), std::move(done));
      return;
    case JZ_SCAN_PROCESS:
      ASyncScanProcess(request->target.pid, std::move(done));
      return;
    case JZ_SCAN_STREAM:
      PostResult(ErrorResult("stream type", JZ_STATUS_NOT_IMPLEMENTED), std::move(done));
      return;
    default:
      PostResult(ErrorResult("scan info", JZ_STATUS_NOT_IMPLEMENTED), std::move(done));
      return;
  }
}

void CJzScanMgr::ASyncScanProcess(uint64_t pid, ResultFunc done) {
  if (ControlState() == JZ_CONTROL_STOPPED) {
    PostResult(ErrorResult("", JZ_STATUS_USER_STOPPED), std::move(done));
    return;
  }
  _nrx_smart_ptr_t<ITask> task;
  int code = CreateProcessScanTask(task, pid, done);
  if (code != 0) {
    PostResult(ErrorResult("", code), std::move(done));
    return;
  }
  // A refused post releases the task unrun here, and a pool that stops drops it unrun: the
  // task then reports its item as stopped, and the request is answered with status 5.
  std::shared_ptr<CLocalThreadPool> pool = process_pool_;
  if (pool) pool->Post(task);
}

// A task that is not submitted is released unrun here, and a task released unrun reports
// its item as stopped: the request is then answered with status 5.
void CJzScanMgr::SubmitTask(const _nrx_smart_ptr_t<ITask>& task, int kind, bool new_request) {
  if (new_request && limiter_) {
    // False after shut-down began: no slot, and the task is dropped.
    if (!limiter_->Acquire()) return;
    IJZScanItem* item = static_cast<CScanTask*>(task.Get())->GetItem().Get();
    std::lock_guard<std::mutex> lock(completion_lock_);
    auto entry = completions_.find(item);
    if (entry != completions_.end()) entry->second.holds_slot = true;
  }
  if (monitor_) monitor_->Submit(kind, task);
}

void CJzScanMgr::QueueScanTask(const _nrx_smart_ptr_t<IJZScanItem>& item) {
  _nrx_smart_ptr_t<ITaskInner> task;
  if (NrxFailed(MakeObject<CScanTask>(task))) {
    OnScanComplete(item.Get(), StoppedItemResult(item.Get(), JZ_STATUS_OUT_OF_MEMORY));
    return;
  }
  static_cast<CScanTask*>(task.Get())->SetItem(item);
  SubmitTask(task, CThreadTaskMonitor::kScanTaskKind, false);
}

void CJzScanMgr::QueueNetScanTask(const _nrx_smart_ptr_t<IJZScanItem>& item) {
  _nrx_smart_ptr_t<ITaskInner> task;
  if (NrxFailed(MakeObject<CNetScanTask>(task))) {
    OnScanComplete(item.Get(), StoppedItemResult(item.Get(), JZ_STATUS_OUT_OF_MEMORY));
    return;
  }
  static_cast<CNetScanTask*>(task.Get())->SetItem(item);
  SubmitTask(task, CThreadTaskMonitor::kBatchTaskKind, false);
}

int CJzScanMgr::QueryScanMode(IJZScanItem* item, int32_t engine_id) {
  if (ControlState() == JZ_CONTROL_STOPPED) return kStepStopped;
  if (engine_id == static_cast<int32_t>(JZ_ENGINE_ID_CLOUD)) {
    return AsItem(item)->GetScanSyncMark() == kSyncMark ? kStepScanHere : kStepHandedToBatch;
  }
  return kStepScanHere;
}

bool CJzScanMgr::IsScanComplete(IJZScanItem* item, bool last) {
  if (last) return true;
  CScanResultHelper* results = Results();
  if (results == nullptr || !results->IsDetected(item)) return false;
  _nrx_smart_ptr_t<IASBundle> cloud;
  item->GetScannerResult(static_cast<int32_t>(JZ_ENGINE_ID_CLOUD), cloud.ReleaseAndGetAddressOf());
  bool complete = static_cast<bool>(cloud);
  CJzConfHelper* conf = Base::single_instance<CJzConfHelper>::instance();
  if (conf == nullptr) return complete;
  if (complete && conf->IsRecognizeThreatVirus()) {
    complete = GetBundleInt32(cloud.Get(), item_keys::kThreatVirus, 0) == 1;
  }
  _nrx_smart_ptr_t<IASBundle> basic;
  item->GetBasicInfo(basic.ReleaseAndGetAddressOf());
  if (basic && GetBundleInt32(basic.Get(), item_keys::kFileClassSdk, 0) == 1 &&
      (conf->IsGetPackageLevels() || conf->IsPackageFoundVirusContinue())) {
    return false;
  }
  return complete;
}

bool CJzScanMgr::OnScanStep(bool from_scan_task, _nrx_smart_ptr_t<IJZScanItem> item, int mode,
                            bool last) {
  bool synchronous = AsItem(item.Get())->GetScanSyncMark() == kSyncMark;
  CScanResultHelper* results = Results();
  // Without the result helper (a teardown) no verdict can be built: the item ends as stopped.
  if (mode == kStepStopped || results == nullptr) {
    if (synchronous) {
      sync_scan_stopped = true;
    } else {
      OnScanComplete(item.Get(), StoppedItemResult(item.Get(), JZ_STATUS_USER_STOPPED));
    }
    return true;
  }
  bool complete = IsScanComplete(item.Get(), last);
  if (synchronous) return complete || last;
  if (complete) {
    IJzResult* result = results->MakeScanResult(item.Get(), last);
    // Memory ran out: the request still gets an answer.
    if (result == nullptr)
      result = ErrorResult(GetScanItemFilePathUtf8(item.Get()).c_str(), JZ_STATUS_OUT_OF_MEMORY);
    OnScanComplete(item.Get(), result);
    return true;
  }
  if (!from_scan_task) {
    QueueScanTask(item);
  } else if (mode == kStepHandedToBatch) {
    QueueNetScanTask(item);
  }
  return last;
}

void CJzScanMgr::EnterCompletion(const _nrx_smart_ptr_t<IJZScanItem>& item,
                                 const ResultFunc& done) {
  // The table's node is made before the lock and only linked in under it, so request
  // threads and finishing workers do not queue behind each other's allocations.
  CompletionTable staged;
  staged.emplace(item.Get(), Completion{done, item, false});
  std::lock_guard<std::mutex> lock(completion_lock_);
  completions_.insert(staged.extract(staged.begin()));
}

void CJzScanMgr::OnScanComplete(IJZScanItem* item, IJzResult* result) {
  // Unlinked under the lock; the node, with the function and the item it keeps, goes after.
  CompletionTable::node_type entry;
  {
    std::lock_guard<std::mutex> lock(completion_lock_);
    auto found = completions_.find(item);
    if (found != completions_.end()) entry = completions_.extract(found);
  }
  if (entry.empty()) {
    if (result != nullptr) result->Release();
    return;
  }
  Completion& completion = entry.mapped();
  if (completion.holds_slot && limiter_) limiter_->Release();
  if (completion.done) {
    PostResult(result, std::move(completion.done));
  } else if (result != nullptr) {
    result->Release();
  }
}

// On a detached thread, or here when no thread can be started, so the answer is never lost.
// Counted, so that the last release of the scan engine waits for it.
void CJzScanMgr::DeliverDetached(ResultFunc done, IJzResult* result) {
  if (IsProcessEnding()) {
    Withhold(std::move(done), result);
    return;
  }
  RunOnAnswerThread(PostResultClosure{std::move(done), result});
}

void CJzScanMgr::PostResult(IJzResult* result, ResultFunc done) {
  if (IsProcessEnding()) {
    Withhold(std::move(done), result);
    return;
  }
  LogResult(result);
  PostResultClosure closure{std::move(done), result};
  if (result_pool_ && result_pool_->GetState() == kPoolRunning) {
    _nrx_smart_ptr_t<ITask> task;
    // A pool that stops before running the task still delivers, on a thread of its own.
    MakeObject<CPostResultTask>(task, closure,
                                [closure] { DeliverDetached(closure.function, closure.result); });
    if (task) {
      result_pool_->Post(task.Get());
      return;
    }
  }
  CLogStream<LOG_ERROR>() << L"start thread pool failed,use local thread\n";
  DeliverDetached(std::move(closure.function), result);
}

int CJzScanMgr::OnControlStateChanged(int state) {
  if (state == JZ_CONTROL_SCANNING) Resume();
  if (state == JZ_CONTROL_STOPPED) Pause();
  return 0;
}

void CJzScanMgr::Resume() {
  if (monitor_ && !IsProcessEnding()) monitor_->Start();
}

void CJzScanMgr::Pause() {
  if (monitor_) monitor_->Stop();
}

bool CJzScanMgr::EnsureMonitorRunning() {
  if (!monitor_ || IsProcessEnding()) return false;
  // Here, when asynchronous work is about to reach the pools, and not earlier: the engines and
  // the modules they use are loaded by now, so their exit clean-up runs after the pools end.
  Base::RunTeardownStopsAtExit();
  if (monitor_->GetState() == CThreadTaskMonitor::kStateStopped) monitor_->Start();
  return true;
}
