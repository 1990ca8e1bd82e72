// The exported handling functions, forwarding to the process-wide handling object.
#include <new>

#include "api/async_contexts.h"
#include "api/export_forwarding.h"
#include "api/process_objects.h"
#include "jzsdk/jzsdk.h"

namespace {

// Answered for a null record, a missing handler or an exception; the handler's own 0 means that
// the handling ran.
constexpr long kNoHandling = 1;

// The cast is unchecked: `record` must be non-null and its result must really be an IJzResult.
IJzResult* ResultOf(ScanResultRecord* record) { return static_cast<IJzResult*>(record->result); }

}  // namespace

extern "C" {

long SyncHandle(ScanResultRecord* record) {
  try {
    IJzHandleEx* handler = ProcessHandle();
    if (record == nullptr || handler == nullptr) return kNoHandling;
    const long outcome = handler->SyncHandle(ResultOf(record));
    // Handling updates the result in place, so the record is brought up to date from it, whatever
    // the outcome code.
    RefreshRecordFromResult(record, ResultOf(record));
    return outcome;
  } catch (...) {
    return kNoHandling;
  }
}

void ASyncHandle(ScanResultRecord* record, ResultCallBackFunc cb, void* user) {
  try {
    IJzHandleEx* handler = ProcessHandle();
    if (handler != nullptr && record != nullptr) {
      if (auto* context = new (std::nothrow) AsyncHandleContext{cb, record, user}) {
        handler->ASyncHandle(ResultOf(record), OnAsyncHandleResult, context);
        return;
      }
    }
    // Reached without a handler, a record or memory for the context: cb runs on this thread before
    // the function returns, with the unhandled record, or null if that was passed.
    if (cb != nullptr) cb(record, user);
  } catch (...) {
    // Nothing crosses to the host.
  }
}

ScanResultRecord* SyncHandleFileA(const char* path) {
  return RecordOfAnswer(ProcessHandle(),
                        [&](IJzHandleEx* handler) { return handler->SyncHandleFile(path); });
}

ScanResultRecord* SyncHandleFileW(const wchar_t* path) {
  return RecordOfAnswer(ProcessHandle(),
                        [&](IJzHandleEx* handler) { return handler->SyncHandleFileW(path); });
}

// The null in the context stands where ASyncHandle puts the host's record: a request by path
// starts with none.
void ASyncHandleFileA(const char* path, ResultCallBackFunc cb, void* user) {
  ForwardWithContext(ProcessHandle(), AsyncHandleContext{cb, nullptr, user}, cb, user,
                     [&](IJzHandleEx* handler, AsyncHandleContext* context) {
                       handler->ASyncHandleFile(path, OnAsyncHandleFileResult, context);
                     });
}

void ASyncHandleFileW(const wchar_t* path, ResultCallBackFunc cb, void* user) {
  ForwardWithContext(ProcessHandle(), AsyncHandleContext{cb, nullptr, user}, cb, user,
                     [&](IJzHandleEx* handler, AsyncHandleContext* context) {
                       handler->ASyncHandleFileW(path, OnAsyncHandleFileResult, context);
                     });
}

}  // extern "C"
