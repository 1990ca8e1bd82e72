// The objects through which the library calls the host's C event and update callbacks.
#ifndef API_CALLBACK_WRAPPERS_H_
#define API_CALLBACK_WRAPPERS_H_

#include <atomic>

#include "jzsdk/jzsdk.h"

// Sends SDK events to the host's SDKCallBackFunc. The function is replaced by every
// SetSDKCallBack export and never cleared. Safe for concurrent use.
class SDKMainCallbackWrapper final : public ISDKMainCallback {
 public:
  constexpr SDKMainCallbackWrapper() = default;

  void SetFunction(SDKCallBackFunc fn) { fn_.store(fn); }
  // The host's answer; -1 when no function is set or the function threw.
  int OnEvent(unsigned event, uint64_t a, uint64_t b) override;

 private:
  std::atomic<SDKCallBackFunc> fn_{nullptr};
};

// Offers installed updates to the host's UpdateCallBackFunc, replaced by every
// SetUpdateCallBack export and never cleared. Safe for concurrent use.
class SDKUpdateCallbackWrapper final : public ISDKUpdateCallback {
 public:
  constexpr SDKUpdateCallbackWrapper() = default;

  void SetFunction(UpdateCallBackFunc fn) { fn_.store(fn); }
  // True when a function is set and answers nonzero.
  bool OnUpdate(int module) override;

 private:
  std::atomic<UpdateCallBackFunc> fn_{nullptr};
};

// The one instance of each, built when the library is loaded, never destroyed before.
extern SDKMainCallbackWrapper g_sdkMainCallbackWrapper;
extern SDKUpdateCallbackWrapper g_sdkUpdateCallbackWrapper;

#endif  // API_CALLBACK_WRAPPERS_H_
