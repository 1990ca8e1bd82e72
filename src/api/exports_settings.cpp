// The exported settings and event functions, forwarding to the process-wide scan engine
// object; each does nothing, or answers as stated, when that object does not exist.
#include "api/callback_wrappers.h"
#include "api/jz_scan_engine_impl.h"
#include "api/process_objects.h"
#include "jzsdk/jzsdk.h"

namespace {

// GetErrorString's answer without an engine object.
constexpr const char kNoEngineText[] = "";

// Only when the engine exists: the host's function goes into its wrapper, which the engine
// is then given.
template <class Wrapper, class Fn, class Interface>
void StoreHostCallback(Wrapper& wrapper, Fn fn, void (CJzScanEngineImpl::*give)(Interface*)) {
  try {
    CJzScanEngineImpl* engine = ProcessScanEngine();
    if (engine == nullptr) return;
    wrapper.SetFunction(fn);
    (engine->*give)(&wrapper);
  } catch (...) {
    // Nothing crosses to the host.
  }
}

}  // namespace

extern "C" {

void SetProperty(const char* key, const char* value) {
  try {
    if (CJzScanEngineImpl* engine = ProcessScanEngine()) engine->SetProperty(key, value);
  } catch (...) {
    // Nothing crosses to the host.
  }
}

const char* GetProperty(const char* key) {
  try {
    CJzScanEngineImpl* engine = ProcessScanEngine();
    return engine != nullptr ? engine->GetProperty(key) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

const char* GetErrorString(long code) {
  try {
    CJzScanEngineImpl* engine = ProcessScanEngine();
    return engine != nullptr ? engine->GetErrorString(code) : kNoEngineText;
  } catch (...) {
    return kNoEngineText;
  }
}

void SetControlState(int state) {
  try {
    if (CJzScanEngineImpl* engine = ProcessScanEngine()) engine->SetControlState(state);
  } catch (...) {
    // Nothing crosses to the host.
  }
}

void SetSDKCallBack(SDKCallBackFunc fn) {
  StoreHostCallback(g_sdkMainCallbackWrapper, fn, &CJzScanEngineImpl::SetSDKCallBack);
}

void SetUpdateCallBack(UpdateCallBackFunc fn) {
  StoreHostCallback(g_sdkUpdateCallbackWrapper, fn, &CJzScanEngineImpl::SetUpdateCallBack);
}

}  // extern "C"
