// The heap records that carry an asynchronous request's C callback to its answer, and the
// trampolines that deliver the answer.
#ifndef API_ASYNC_CONTEXTS_H_
#define API_ASYNC_CONTEXTS_H_

#include "jzsdk/jzsdk.h"

// Made by the asynchronous scan exports, deleted by OnAsyncScanResult.
struct AsyncScanContext {
  ResultCallBackFunc callback;
  void* user;
};

// Made by the asynchronous handling exports; `record` is the host's own record for
// handling by record and null for handling by path. Deleted by its trampoline.
struct AsyncHandleContext {
  ResultCallBackFunc callback;
  ScanResultRecord* record;
  void* user;
};

// Each trampoline is called once per request, on whatever thread delivers the answer, with
// `context` pointing at the request's record; it never throws.
//
// Builds the C record of `result` (taking the result over), hands it to the callback (which
// owns it from then on) and deletes the context.
void OnAsyncScanResult(IJzResult* result, void* context);
// The same for handling by path.
void OnAsyncHandleFileResult(IJzResult* result, void* context);
// Refreshes the host's record from `result` (its own result object), hands the record back
// to the callback and deletes the context.
void OnAsyncHandleResult(IJzResult* result, void* context);

// Copies the handling outcome of `result` into `record`: the handle status, and the status
// of each sub-record from its sub-result; absent sub-records are skipped, texts untouched.
// Nothing for a null record or result.
void RefreshRecordFromResult(ScanResultRecord* record, IJzResult* result);

#endif  // API_ASYNC_CONTEXTS_H_
