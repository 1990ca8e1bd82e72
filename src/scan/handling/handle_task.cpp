/*
 * Handles a scan result's item and writes the outcome into that result. The item supplies both the
 * callback and the result; the engine runs first, then the member statuses and the handle status
 * are updated, and the callback is told.
 */
#include "scan/handling/handle_task.h"

#include "api/result/jz_result_impl.h"
#include "base/logging/logger.h"
#include "scan/handling/handle_engine_step.h"
#include "scan/items/scan_item.h"

namespace {

void ReadSubstreamResults(IJZScanItem* item, int scanner_id,
                          std::vector<_nrx_smart_ptr_t<IASBundle>>& out) {
  static_cast<CJzScanItem*>(item)->GetSubstreamResults(scanner_id, out);
}

}  // namespace

int CHandleTask::Run(IThreadPool*) {
  if (!item_) {
    CLogStream<LOG_ERROR>() << L"scan item is empty \n";
    return 0;
  }
  CJzScanItem* item = static_cast<CJzScanItem*>(item_.Get());
  callback_ = item->GetHandleCallBack();
  IJzResult* result = item->GetHandleResult();
  if (result == nullptr) {
    CLogStream<LOG_ERROR>() << L"scan result is empty \n";
    // Reported all the same, so that the manager can drop the request's entry and give back its
    // limiter slot.
    NotifyHandled(item_, nullptr);
    return 0;
  }
  // The instance goes back to the engine when the step ends, after the report.
  CHandleEngineStep step;
  step.SetHandleProperties();
  int32_t answer = step.Handle(item);
  // Every result handed to handling is one of the library's own.
  JzResultImpl* own = static_cast<JzResultImpl*>(result);
  own->UpdateSubResultStatus(&ReadSubstreamResults);
  // Only 1 counts as success: the -1 of a step without an instance becomes 1282.
  own->SetHandleStatus(answer == 1 ? JZ_STATUS_HANDLE_SUCCESS : JZ_STATUS_HANDLE_FAILED);
  // Comes after both status writes: the report may hand the result to callbacks on another thread.
  NotifyHandled(item_, result);
  return 0;
}

int CHandleTask::NotifyHandled(const _nrx_smart_ptr_t<IJZScanItem>& item, IJzResult* result) {
  return callback_ != nullptr ? callback_->OnHandled(item, result) : 1;
}
