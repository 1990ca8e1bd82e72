// The task that handles a file named by path, through an item the handling manager built.
#ifndef SCAN_HANDLING_HANDLE_PATH_TASK_H_
#define SCAN_HANDLING_HANDLE_PATH_TASK_H_

#include "base/object/nrx_smart_ptr.h"
#include "base/threads/task_impl.h"
#include "jz_scan_item.h"
#include "scan/handling/handle_callback.h"

// Asks the local engine to handle the item's file, with "JzSetHandlleByPath" "1" during the
// call and "0" after it, leaves the engine's answer on the item (its handle return) and
// tells the item's handling callback. Runs once. Pooled; made with
// MakeObject<CHandlePathTask>.
class CHandlePathTask : public NrxBase::CMemoryPoolTaskImpl<CHandlePathTask> {
 public:
  int Run(IThreadPool* pool) override;

  void SetItem(const _nrx_smart_ptr_t<IJZScanItem>& item) { item_ = item; }
  const _nrx_smart_ptr_t<IJZScanItem>& GetItem() const { return item_; }

 private:
  // The callback's answer to OnPathHandled; 1 without a callback.
  int NotifyHandled(const _nrx_smart_ptr_t<IJZScanItem>& item);

  _nrx_smart_ptr_t<IJZScanItem> item_;
  IHandleCallBack* callback_ = nullptr;
};

#endif  // SCAN_HANDLING_HANDLE_PATH_TASK_H_
