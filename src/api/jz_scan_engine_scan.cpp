// The scan operations of the scan engine object.
#include <cstdint>
#include <utility>

#include "api/jz_scan_engine_impl.h"
#include "api/result/jz_result_impl.h"
#include "base/logging/logger.h"
#include "base/threads/answer_threads.h"
#include "hullapi/hullapi_string.h"

namespace {

constexpr const char* kMemPath = "mem";
// The path texts of the error results for request kinds that are not supported.
constexpr const char* kStreamKindPath = "stream type";
constexpr const char* kOtherKindPath = "scan info";
// The path text of process requests.
constexpr const char* kProcessPath = "";

// Reached for the kinds neither scan switch handles: a stream request gets "stream type", while
// any other unknown number gets "scan info", the text ASyncScan also uses for a null request.
const char* UnsupportedKindPath(uint32_t kind) {
  return kind == JZ_SCAN_STREAM ? kStreamKindPath : kOtherKindPath;
}

// Keeps the later cast to unsigned exact: 4294967295 passes, while 4294967296 is refused because
// the cast would turn it into 0.
bool FitsLength(uint64_t length) { return length <= UINT32_MAX; }

}  // namespace

// fn and user are captured by value, so the wrapper can run after the requesting call has
// returned; what user points to must stay valid until then. When fn is set, the result passes to
// it and is not released here.
IScanPipeline::ResultDone CallResultCallBack(JzResultCallback fn, void* user) {
  return [fn, user](IJzResult* result) {
    try {
      if (fn != nullptr) {
        fn(result, user);
      } else if (result != nullptr) {
        result->Release();  // nobody takes it
      }
    } catch (...) {
      // The host's callback does not unwind into the pipeline.
    }
  };
}

// The result is UTF-8 text, empty for a null path. It is also empty when the fallback converter
// would need a length above INT32_MAX, since that converter takes an int32_t.
std::string CJzScanEngineImpl::PathToUtf8(const wchar_t* path) const {
  if (path == nullptr) return std::string();
  if (holds_base_) return WidePathToUtf8(path);
  std::string utf8;
  const size_t length = SafeWcsLen(path);
  if (length <= INT32_MAX) Utf32ToUtf8PathString(path, static_cast<int32_t>(length), utf8);
  return utf8;
}

IJzResult* CJzScanEngineImpl::ErrorResult(const std::string& path, long status) const {
  return initialised_ ? CreateJzResult(path, false, status, "", "")
                      : CreateJzResultOnHeap(path, false, status, "", "");
}

// Gives back the pointer it was given, so a return statement can wrap a scan or an error result in
// it; the caller still owns the result.
IJzResult* CJzScanEngineImpl::Logged(IJzResult* result) const {
  if (holds_base_) ScanPipeline().LogScanResult(result);
  return result;
}

// Static, and the lambda captures no this, so the answer does not depend on the object still
// existing when the thread runs. The path is copied into the lambda because the caller's string
// may be a local that is gone by then, and the heap result needs no initialised object.
void CJzScanEngineImpl::AnswerLater(const std::string& path, long status, bool logged,
                                    IScanPipeline::ResultDone done) {
  RunOnAnswerThread([path, status, logged, done = std::move(done)] {
    IJzResult* result = CreateJzResultOnHeap(path, false, status, "", "");
    if (logged) ScanPipeline().LogScanResult(result);
    done(result);
  });
}

void CJzScanEngineImpl::Refuse(const std::string& path, long status,
                               IScanPipeline::ResultDone done) const {
  // holds_base_ is read now, on the requesting thread, and its value travels with the answer; a
  // later change does not alter whether this answer is logged.
  AnswerLater(path, status, holds_base_, std::move(done));
}

void CJzScanEngineImpl::InitFailed(const std::string& path, IScanPipeline::ResultDone done) {
  AnswerLater(path, JZ_STATUS_INIT_FAILURE, false, std::move(done));
}

IJzResult* CJzScanEngineImpl::SyncScanFile(const char* path, void*) {
  try {
    const char* target = path != nullptr ? path : "";
    // Tested before the control state, so neither that state nor the scan manager is asked while
    // the object is not initialised.
    if (!initialised_) return Logged(ErrorResult(target, JZ_STATUS_INIT_FAILURE));
    if (ScanPipeline().ControlStateGetState() == JZ_CONTROL_STOPPED)
      return Logged(ErrorResult(target, JZ_STATUS_USER_STOPPED));
    return Logged(ScanPipeline().ScanMgrSyncScanFile(scan_mgr_, target));
  } catch (...) {
    // An exception, such as a failed allocation while the path string is built, ends here as null
    // and does not reach the host.
    return nullptr;
  }
}

IJzResult* CJzScanEngineImpl::SyncScanFileW(const wchar_t* path, void* reserved) {
  try {
    const std::string utf8 = PathToUtf8(path);
    return SyncScanFile(utf8.c_str(), reserved);
  } catch (...) {
    return nullptr;
  }
}

IJzResult* CJzScanEngineImpl::SyncScanMem(const void* buffer, unsigned length, void*) {
  try {
    if (!initialised_) return Logged(ErrorResult(kMemPath, JZ_STATUS_INIT_FAILURE));
    // The order of the tests decides the status. A null buffer gets status 2 before Init, and
    // status 1 afterwards even while scanning is stopped.
    if (buffer == nullptr) return Logged(ErrorResult(kMemPath, JZ_STATUS_FAILED));
    if (ScanPipeline().ControlStateGetState() == JZ_CONTROL_STOPPED)
      return Logged(ErrorResult(kMemPath, JZ_STATUS_USER_STOPPED));
    return Logged(ScanPipeline().ScanMgrSyncScanMem(scan_mgr_, buffer, length));
  } catch (...) {
    return nullptr;
  }
}

void CJzScanEngineImpl::ASyncScanFile(const char* path, void*, JzResultCallback fn, void* user) {
  try {
    const char* target = path != nullptr ? path : "";
    IScanPipeline::ResultDone done = CallResultCallBack(fn, user);
    if (initialised_) {
      ScanPipeline().ScanMgrASyncScanFile(scan_mgr_, target, std::move(done));
    } else {
      InitFailed(target, std::move(done));
    }
  } catch (...) {
    // No memory for the request: it cannot be carried further.
  }
}

void CJzScanEngineImpl::ASyncScanFileW(const wchar_t* path, void* reserved, JzResultCallback fn,
                                       void* user) {
  try {
    const std::string utf8 = PathToUtf8(path);
    // The converted text is a local that dies when this call returns, so work that runs later
    // needs its own copy; AnswerLater takes one for the answer given before Init.
    ASyncScanFile(utf8.c_str(), reserved, fn, user);
  } catch (...) {
    // No memory for the path: the request cannot be carried further.
  }
}

void CJzScanEngineImpl::ASyncScanMem(const void* buffer, unsigned length, void*,
                                     JzResultCallback fn, void* user) {
  try {
    IScanPipeline::ResultDone done = CallResultCallBack(fn, user);
    // Same order as in SyncScanMem: a null buffer sent before Init is answered with status 2, not
    // 1.
    if (!initialised_) {
      InitFailed(kMemPath, std::move(done));
    } else if (buffer == nullptr) {
      Refuse(kMemPath, JZ_STATUS_FAILED, std::move(done));
    } else {
      ScanPipeline().ScanMgrASyncScanMem(scan_mgr_, buffer, length, std::move(done));
    }
  } catch (...) {
    // No memory for the request: it cannot be carried further.
  }
}

// Routes by kind. Path and buffer requests go through the public scan methods, so their tests for
// initialisation, null input and stopped scanning apply here too.
IJzResult* CJzScanEngineImpl::SyncScan(IJzScanInfo* request) {
  try {
    if (request == nullptr) return nullptr;
    switch (request->kind) {
      case JZ_SCAN_PATH:
        return SyncScanFile(request->target.path, nullptr);
      case JZ_SCAN_BUFFER:
        // A length the buffer scan cannot carry is refused, not cut to its low 32 bits.
        if (!FitsLength(request->length)) return ErrorResult(kMemPath, JZ_STATUS_FAILED);
        return SyncScanMem(request->target.buffer, static_cast<unsigned>(request->length), nullptr);
      case JZ_SCAN_PROCESS:
        if (!initialised_) return ErrorResult(kProcessPath, JZ_STATUS_INIT_FAILURE);
        return ScanPipeline().ScanMgrSyncScan(scan_mgr_, request);
      default:
        // Answered without looking at initialised_, so an unsupported kind gets status 3 before
        // Init as well.
        return ErrorResult(UnsupportedKindPath(request->kind), JZ_STATUS_NOT_IMPLEMENTED);
    }
  } catch (...) {
    return nullptr;
  }
}

void CJzScanEngineImpl::ASyncScan(IJzScanInfo* request, JzResultCallback fn, void* user) {
  try {
    if (request == nullptr) {
      // The log line depends on the base library being held, but the answer does not: Refuse runs
      // either way.
      if (holds_base_) CLogStream<LOG_ERROR>() << L"IJzScanInfo is nullptr" << L"\n";
      Refuse(kOtherKindPath, JZ_STATUS_NOT_IMPLEMENTED, CallResultCallBack(fn, user));
      return;
    }
    // ASyncScanFile and ASyncScanMem wrap fn and user themselves, so they get the raw pair; the
    // other branches wrap it here. Each path through the switch makes one wrapper and hands it to
    // one receiver, which keeps the answer from being delivered twice.
    switch (request->kind) {
      case JZ_SCAN_PATH:
        ASyncScanFile(request->target.path, nullptr, fn, user);
        return;
      case JZ_SCAN_BUFFER:
        if (!FitsLength(request->length)) {
          Refuse(kMemPath, JZ_STATUS_FAILED, CallResultCallBack(fn, user));
          return;
        }
        ASyncScanMem(request->target.buffer, static_cast<unsigned>(request->length), nullptr, fn,
                     user);
        return;
      case JZ_SCAN_PROCESS:
        if (initialised_) {
          ScanPipeline().ScanMgrASyncScan(scan_mgr_, request, CallResultCallBack(fn, user));
        } else {
          InitFailed(kProcessPath, CallResultCallBack(fn, user));
        }
        return;
      default:
        Refuse(UnsupportedKindPath(request->kind), JZ_STATUS_NOT_IMPLEMENTED,
               CallResultCallBack(fn, user));
        return;
    }
  } catch (...) {
    // No memory for the request: it cannot be carried further.
  }
}
