#include "api/async_contexts.h"

#include "api/scan_result_record.h"

namespace {

// The answer of a scan or of handling by path: a new record for the callback.
template <class Context>
void DeliverNewRecord(IJzResult* result, void* context) {
  auto* request = static_cast<Context*>(context);
  ScanResultRecord* record = nullptr;
  try {
    record = CreateScanResultRecord(result);
    if (request->callback != nullptr)
      request->callback(record, request->user);
    else
      FreeScanResultRecord(record);  // nobody takes it
  } catch (...) {
    // Nothing crosses back into the pipeline's thread.
  }
  delete request;
}

}  // namespace

void OnAsyncScanResult(IJzResult* result, void* context) {
  DeliverNewRecord<AsyncScanContext>(result, context);
}

void OnAsyncHandleFileResult(IJzResult* result, void* context) {
  DeliverNewRecord<AsyncHandleContext>(result, context);
}

void OnAsyncHandleResult(IJzResult* result, void* context) {
  auto* request = static_cast<AsyncHandleContext*>(context);
  try {
    RefreshRecordFromResult(request->record, result);
    if (request->callback != nullptr) request->callback(request->record, request->user);
  } catch (...) {
    // Nothing crosses back into the pipeline's thread.
  }
  delete request;
}

void RefreshRecordFromResult(ScanResultRecord* record, IJzResult* result) {
  if (record == nullptr || result == nullptr) return;
  record->handleStatus = result->GetHandleStatus();
  SubResultRecord** subs = ScanResultRecordSubResults(record);
  for (uint32_t i = 0; i < record->subCount; ++i) {
    SubResultRecord* sub = subs[i];
    if (sub == nullptr || sub->subResult == nullptr) continue;
    sub->status = static_cast<IJzSubResult*>(sub->subResult)->GetStatus();
  }
}
