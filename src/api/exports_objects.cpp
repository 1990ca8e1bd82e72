// The exported object functions: GetInstance, CreateInstance, Init, Release.
#include "api/jz_scan_engine_impl.h"
#include "api/object_selection.h"
#include "api/process_objects.h"
#include "jzsdk/jzsdk.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUnknownId = 3;

}  // namespace

extern "C" {

int GetInstance(const void* iid) {
  try {
    const JzObjectKind kind = SelectObjectKind(iid);
    if (kind == JzObjectKind::kNone) return kUnknownId;
    EnsureProcessObject(kind);
  } catch (...) {
    // A mutex that cannot be taken leaves the kind absent, as exhausted memory does.
  }
  return kDone;
}

int CreateInstance(const void* iid, void** out) {
  try {
    const JzObjectKind kind = SelectObjectKind(iid);
    if (kind == JzObjectKind::kNone) return kUnknownId;
    if (out == nullptr) return kFailed;  // nowhere to put it: none is made
    *out = CreatePrivateObject(kind);
    return *out != nullptr ? kDone : kFailed;
  } catch (...) {
    return kFailed;
  }
}

long Init(const void* iid, const char* config) {
  try {
    switch (SelectObjectKind(iid)) {
      case JzObjectKind::kScanEngine: {
        CJzScanEngineImpl* engine = ProcessScanEngine();
        return engine != nullptr ? engine->Init(config) : kFailed;
      }
      case JzObjectKind::kHandle: {
        IJzHandleEx* handle = ProcessHandle();
        return handle != nullptr ? handle->Init() : kFailed;
      }
      case JzObjectKind::kFileRecognition:
        // Its start-up brings the base library up for type queries; the answer is not used.
        if (IJZFileRecognition* recognition = ProcessFileRecognition()) recognition->Init();
        return kDone;
      case JzObjectKind::kNone:
        return kFailed;
    }
  } catch (...) {
    // Nothing crosses to the host.
  }
  return kFailed;
}

void Release(const void* iid) {
  try {
    ReleaseProcessObject(SelectObjectKind(iid));
  } catch (...) {
    // Nothing crosses to the host.
  }
}

}  // extern "C"
