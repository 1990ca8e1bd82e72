// The task that takes one scan item through the engines that run on the scan pool (or on
// the caller's thread for a synchronous scan), one engine after another.
#ifndef SCAN_TASKS_SCAN_TASK_H_
#define SCAN_TASKS_SCAN_TASK_H_

#include "base/object/nrx_smart_ptr.h"
#include "jz_scan_item.h"
#include "nrx_task.h"
#include "scan/items/scan_callbacks.h"
#include "scan/profile/scanner_holder.h"
#include "scan/tasks/observed_task.h"

// Runs the steps of one item: missing hashes first, then each engine the item's callback
// lets run here, reporting every step back to that callback. A task runs once; one that is
// released without having run (a stopped pool dropped it) reports its item as stopped, so
// the request is still answered. Tells its observer, when one is set, that a task of kind 2
// ended. Pooled; made with MakeObject<CScanTask>.
class CScanTask : public CObservedTask<CScanTask> {
 public:
  CScanTask() = default;
  ~CScanTask() override;

  int Run(IThreadPool* pool) override;

  void SetItem(const _nrx_smart_ptr_t<IJZScanItem>& item) { item_ = item; }
  const _nrx_smart_ptr_t<IJZScanItem>& GetItem() const { return item_; }

  // Control state 2: scanning is stopped.
  static bool IsScanStopped();
  // Borrows an instance of engine `id` from the scan manager's engines into `holder`,
  // waiting while the engine lends none; a stop ends the wait.
  static AcquireResult BorrowEngine(int32_t id, CScannerHolder& holder);

 private:
  // The step report to the callback; true (stop) when there is no callback.
  bool NotifyStep(const _nrx_smart_ptr_t<IJZScanItem>& item, int mode, bool last);
  // Computes the digests the item's basic information lacks, when hashes are wanted.
  // False when scanning was stopped first (the item is then reported as stopped).
  bool CalcMissingHashes(IJzFileContent* content, IASBundle* basic_info);
  // One engine's step on the item; true when the task goes on with the next engine.
  bool ScanStep(int32_t id, int mode);
  // The properties the local engine gets before each scan.
  static void SetLocalEngineProperties(CScannerHolder& holder);

  _nrx_smart_ptr_t<IJZScanItem> item_;
  ISCanCallBack* callback_ = nullptr;
  bool ran_ = false;
};

#endif  // SCAN_TASKS_SCAN_TASK_H_
