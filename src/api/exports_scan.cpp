// The exported scan functions, forwarding to the process-wide scan engine object.
#include "api/async_contexts.h"
#include "api/export_forwarding.h"
#include "api/jz_scan_engine_impl.h"
#include "api/process_objects.h"
#include "jzsdk/jzsdk.h"

extern "C" {

// The engine's answer is turned into a record before returning. A missing engine and an exception
// during the scan both give null, so null does not tell the host which happened.
ScanResultRecord* SyncScanFileA(const char* path, void* reserved) {
  return RecordOfAnswer(ProcessScanEngine(), [&](CJzScanEngineImpl* engine) {
    return engine->SyncScanFile(path, reserved);
  });
}

ScanResultRecord* SyncScanFileW(const wchar_t* path, void* reserved) {
  return RecordOfAnswer(ProcessScanEngine(), [&](CJzScanEngineImpl* engine) {
    return engine->SyncScanFileW(path, reserved);
  });
}

// The references the lambda captures stay valid, because it runs before this function returns.
ScanResultRecord* SyncScanMem(const void* buffer, unsigned length, void* reserved) {
  return RecordOfAnswer(ProcessScanEngine(), [&](CJzScanEngineImpl* engine) {
    return engine->SyncScanMem(buffer, length, reserved);
  });
}

// Without an engine the request is not touched.
ScanResultRecord* SyncScanStream(IJzScanInfo* request) {
  return RecordOfAnswer(ProcessScanEngine(),
                        [&](CJzScanEngineImpl* engine) { return engine->SyncScan(request); });
}

// The context is a temporary that ForwardWithContext copies to the heap, because the answer may
// come after this function has returned. Without an engine or memory, cb gets null before the
// return, so `user` must be ready for use before the call.
void ASyncScanFileA(const char* path, void* reserved, ResultCallBackFunc cb, void* user) {
  ForwardWithContext(ProcessScanEngine(), AsyncScanContext{cb, user}, cb, user,
                     [&](CJzScanEngineImpl* engine, AsyncScanContext* context) {
                       engine->ASyncScanFile(path, reserved, OnAsyncScanResult, context);
                     });
}

void ASyncScanFileW(const wchar_t* path, void* reserved, ResultCallBackFunc cb, void* user) {
  ForwardWithContext(ProcessScanEngine(), AsyncScanContext{cb, user}, cb, user,
                     [&](CJzScanEngineImpl* engine, AsyncScanContext* context) {
                       engine->ASyncScanFileW(path, reserved, OnAsyncScanResult, context);
                     });
}

// The engine gets the bare pointer and length; no copy of the buffer is made at this level.
void ASyncScanMem(const void* buffer, unsigned length, void* reserved, ResultCallBackFunc cb,
                  void* user) {
  ForwardWithContext(ProcessScanEngine(), AsyncScanContext{cb, user}, cb, user,
                     [&](CJzScanEngineImpl* engine, AsyncScanContext* context) {
                       engine->ASyncScanMem(buffer, length, reserved, OnAsyncScanResult, context);
                     });
}

// When the engine is missing, cb gets null and the request is neither used nor released here.
void ASyncScanStream(IJzScanInfo* request, ResultCallBackFunc cb, void* user) {
  ForwardWithContext(ProcessScanEngine(), AsyncScanContext{cb, user}, cb, user,
                     [&](CJzScanEngineImpl* engine, AsyncScanContext* context) {
                       engine->ASyncScan(request, OnAsyncScanResult, context);
                     });
}

}  // extern "C"
