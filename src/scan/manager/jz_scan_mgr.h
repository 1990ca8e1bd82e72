// The process-wide centre of scanning: engines, worker pools, task monitor, limiter and
// the completion table of asynchronous requests.
#ifndef SCAN_MANAGER_JZ_SCAN_MGR_H_
#define SCAN_MANAGER_JZ_SCAN_MGR_H_

#include <atomic>
#include <cstdint>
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
#include "scan/items/scan_callbacks.h"
#include "scan/manager/control_observer.h"

class CLocalThreadPool;
class CTaskLimiter;
class CThreadTaskMonitor;
class CFileTypeJudge;
class IJzScanner;
class INrxXmlNode;
namespace NrxBase {
class CModuleObject;
}

// Owns the engine plug-ins and the pools that run scans, turns the front object's
// requests into items and tasks, and is the step callback of every item it builds. One
// instance per process (Base::single_instance<CJzScanMgr>). The engine table and the
// engine ids are written only by Init and Uninit; scanning reads them without a lock.
class CJzScanMgr final : public ISCanCallBack, public IControlObserver {
 public:
  // A request's completion: called once with a result that it then owns.
  using ResultFunc = std::function<void(IJzResult*)>;

  CJzScanMgr();
  ~CJzScanMgr();
  CJzScanMgr(const CJzScanMgr&) = delete;
  CJzScanMgr& operator=(const CJzScanMgr&) = delete;

  // Set-up and shut-down (run on the host's thread inside the front object's Init and
  // Release).
  bool Init();
  void Uninit();
  // Makes every loaded engine reload its definitions.
  void ReloadEngines();
  // The callback asked with SDK event 2 before an item is built; request threads read it
  // while the host's thread sets it.
  void SetSDKCallBack(ISDKMainCallback* callback) { sdk_callback_.store(callback); }

  // Synchronous requests: run on the caller's thread; the caller owns the result (null
  // only when memory runs out).
  IJzResult* SyncScanFile(const char* path);
  IJzResult* SyncScanMem(const void* data, uint32_t size);
  IJzResult* SyncScan(IJzScanInfo* request);
  // Asynchronous requests: `done` is called exactly once, on a library thread.
  void ASyncScanFile(const char* path, ResultFunc done);
  void ASyncScanMem(const void* data, uint32_t size, ResultFunc done);
  void ASyncScan(IJzScanInfo* request, ResultFunc done);

  // Step callback of the scan, batch and process tasks.
  int QueryScanMode(IJZScanItem* item, int32_t engine_id) override;
  bool OnScanStep(bool from_scan_task, _nrx_smart_ptr_t<IJZScanItem> item, int mode,
                  bool last) override;
  // Control-state observer: 1 restarts the task monitor, 2 stops it.
  int OnControlStateChanged(int state) override;

  // Ends the item's request with `result`: removes its completion entry, returns its
  // limiter slot and posts the result. Without an entry the result is released.
  void OnScanComplete(IJZScanItem* item, IJzResult* result);
  // Logs the result and hands it to `done` on the result pool, or on a detached thread
  // when the pool is not running.
  void PostResult(IJzResult* result, ResultFunc done);

  // The engine loaded under `id`, not counted; null when none is.
  IJzScanner* FindEngine(int32_t id) const;
  // True from the start of Uninit to the next Init: work still running ends as stopped,
  // and a task waiting for an engine instance stops waiting.
  bool IsShuttingDown() const { return shutting_down_.load(); }
  // The exit-time and unload teardown step of the process-wide manager (registered when a
  // manager is made): stops taking work, drops what is queued without answering it (the
  // process is ending) and ends the monitor, the pools and the result pool, waiting for
  // each at most two seconds. True when every thread ended in time; false leaves the
  // manager and whatever its threads reach to outlive the teardown.
  static bool EndWorkForTeardown();
  // True once that step began: no request is answered any more, and nothing restarts.
  static bool IsProcessEnding();

  // The loaded engine ids, ascending.
  const std::vector<unsigned>& GetEngineIds() const { return engine_ids_; }
  // Address of the archive-filter pointer, passed to the engines as a property value.
  std::shared_ptr<CFileTypeJudge>* GetFileTypeJudgePtr() { return &file_type_judge_; }

 private:
  // The completion entry of an asynchronous request. It keeps the item alive, so its
  // address cannot be reused by another item while the entry exists, and it records
  // whether the request holds a limiter slot (process requests take none).
  struct Completion {
    ResultFunc done;
    _nrx_smart_ptr_t<IJZScanItem> item;
    bool holds_slot = false;
  };

  using CompletionTable = std::map<IJZScanItem*, Completion>;

  struct ScannerInfo {
    uint32_t id = 0;
    std::wstring clsid;
    std::wstring name;
    std::wstring path;
  };

  // Set-up steps.
  bool InitThreadPools(NrxBase::CModuleObject& module);
  bool LoadProfile(NrxBase::CModuleObject& module);
  bool InitEngines();
  bool LoadScanners(const std::vector<unsigned>& wanted);
  bool ReadScannerInfo(INrxXmlNode* node, ScannerInfo& info);
  bool LoadEngine(const ScannerInfo& info, IJzScanner*& engine, INrxXmlNode* private_node);
  void SetLocalEngineOptions(IJzScanner* engine);
  void SetCloudEngineOptions(IJzScanner* engine);

  // Request steps.
  int CreateFileScanTask(_nrx_smart_ptr_t<ITask>& task, const char* path, const ResultFunc& done);
  int CreateMemScanTask(_nrx_smart_ptr_t<ITask>& task, const void* data, uint32_t size,
                        const ResultFunc& done);
  // The bound item and the process task of `pid`, entered in the completion table (without
  // a limiter slot) when `done` is set: 1 for a pid no process can have or a task that
  // cannot be made, 4 for an item or bundle that cannot be made.
  int CreateProcessScanTask(_nrx_smart_ptr_t<ITask>& task, uint64_t pid, const ResultFunc& done);
  // The item, its content and its scan task for a path or a buffer copy, bound and, for an
  // asynchronous request, entered in the completion table.
  int BuildTask(_nrx_smart_ptr_t<ITask>& task, const std::wstring& path, int32_t type,
                int32_t file_class, const void* data, uint32_t size, const ResultFunc& done);
  bool BuildScanItem(const std::wstring& path, int32_t type, int32_t file_class, IJZScanItem* item);
  bool BuildFileBasicInfo(const std::wstring& path, int32_t type, int32_t file_class,
                          IJZScanItem* item);
  void BindItem(IJZScanItem* item, bool synchronous);
  // Runs a synchronous request's task (when `code` is 0) and builds the answer from `item`,
  // the task's item.
  IJzResult* RunSync(int code, const _nrx_smart_ptr_t<ITask>& task, IJZScanItem* item,
                     const char* path);
  IJzResult* SyncScanProcess(uint64_t pid);
  // On the process pool: no limiter slot, no task monitor.
  void ASyncScanProcess(uint64_t pid, ResultFunc done);
  // Enters the completion entry of an asynchronous request's item (no limiter slot yet).
  // Throws std::bad_alloc, with nothing entered, when memory runs out.
  void EnterCompletion(const _nrx_smart_ptr_t<IJZScanItem>& item, const ResultFunc& done);
  void SubmitTask(const _nrx_smart_ptr_t<ITask>& task, int kind, bool new_request);
  void QueueScanTask(const _nrx_smart_ptr_t<IJZScanItem>& item);
  void QueueNetScanTask(const _nrx_smart_ptr_t<IJZScanItem>& item);
  bool EnsureMonitorRunning();
  bool IsScanComplete(IJZScanItem* item, bool last);
  void Resume();
  void Pause();
  // The teardown step of this manager.
  bool EndWork();
  // Delivers one answer on a counted detached thread, unless the process is ending: the
  // answer is then withheld.
  static void DeliverDetached(ResultFunc done, IJzResult* result);
  // Keeps `done` uncalled to the end of the process and releases `result`: the host's
  // request record that a completion function owns is neither answered nor lost.
  static void Withhold(ResultFunc done, IJzResult* result);

  uint32_t net_scan_threads_ = 0;
  std::shared_ptr<CLocalThreadPool> scan_pool_;
  std::shared_ptr<CLocalThreadPool> batch_pool_;
  std::shared_ptr<CLocalThreadPool> process_pool_;
  _nrx_smart_ptr_t<IThreadPool> result_pool_;
  std::atomic<ISDKMainCallback*> sdk_callback_{nullptr};
  CompletionTable completions_;
  std::mutex completion_lock_;
  std::map<unsigned, IJzScanner*> engines_;
  std::unique_ptr<CTaskLimiter> limiter_;
  std::vector<unsigned> engine_ids_;
  std::unique_ptr<CThreadTaskMonitor> monitor_;
  std::shared_ptr<CFileTypeJudge> file_type_judge_;
  std::atomic<bool> shutting_down_{false};
};

#endif  // SCAN_MANAGER_JZ_SCAN_MGR_H_
