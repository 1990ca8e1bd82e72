/*
 * Carries one path item from the engine to its callback. The answer is stored on the item before
 * the report, because the callback receives the item alone.
 */
#include "scan/handling/handle_path_task.h"

#include "base/logging/logger.h"
#include "scan/handling/handle_engine_step.h"
#include "scan/items/scan_item.h"

int CHandlePathTask::Run(IThreadPool*) {
  if (!item_) {
    CLogStream<LOG_ERROR>() << L"Handle item is empty \n";
    return 0;
  }
  CJzScanItem* item = static_cast<CJzScanItem*>(item_.Get());
  callback_ = item->GetHandleCallBack();
  // The instance goes back to the engine when the step ends, after the report.
  CHandleEngineStep step;
  step.SetHandleProperties();
  step.SetProperty(L"JzSetHandlleByPath", L"1");
  item->SetHandleRet(step.Handle(item));
  // Switched off while the instance is still held, so its next borrower does not start in by-path
  // mode.
  step.SetProperty(L"JzSetHandlleByPath", L"0");
  NotifyHandled(item_);
  return 0;
}

int CHandlePathTask::NotifyHandled(const _nrx_smart_ptr_t<IJZScanItem>& item) {
  return callback_ != nullptr ? callback_->OnPathHandled(item) : 1;
}
