// The task that handles the item of a result an earlier scan produced.
#ifndef SCAN_HANDLING_HANDLE_TASK_H_
#define SCAN_HANDLING_HANDLE_TASK_H_

#include "base/object/nrx_smart_ptr.h"
#include "base/threads/task_impl.h"
#include "jz_scan_item.h"
#include "jzsdk/jzsdk.h"
#include "scan/handling/handle_callback.h"

// Asks the local engine to handle the item, then writes the outcome into the item's
// handled result: the member statuses the engine left and the handle status (1281 when the
// engine answered 1, else 1282), and tells the item's handling callback. Runs once, on the
// caller's thread or a handling-pool thread. Pooled; made with MakeObject<CHandleTask>.
class CHandleTask : public NrxBase::CMemoryPoolTaskImpl<CHandleTask> {
 public:
  int Run(IThreadPool* pool) override;

  void SetItem(const _nrx_smart_ptr_t<IJZScanItem>& item) { item_ = item; }

 private:
  // The callback's answer to OnHandled; 1 without a callback.
  int NotifyHandled(const _nrx_smart_ptr_t<IJZScanItem>& item, IJzResult* result);

  _nrx_smart_ptr_t<IJZScanItem> item_;
  IHandleCallBack* callback_ = nullptr;
};

#endif  // SCAN_HANDLING_HANDLE_TASK_H_
