/*
 * Passes SDK events and update codes to the host's C functions, with a fixed answer when none is
 * set or it throws.
 */
#include "api/callback_wrappers.h"

SDKMainCallbackWrapper g_sdkMainCallbackWrapper;
SDKUpdateCallbackWrapper g_sdkUpdateCallbackWrapper;

namespace {
constexpr int kNoEventAnswer = -1;
}  // namespace

int SDKMainCallbackWrapper::OnEvent(unsigned event, uint64_t a, uint64_t b) {
  // Loaded once, so the null check and the call see the same function.
  SDKCallBackFunc fn = fn_.load();
  if (fn == nullptr) return kNoEventAnswer;
  try {
    return fn(event, a, b);
  } catch (...) {
    return kNoEventAnswer;
  }
}

bool SDKUpdateCallbackWrapper::OnUpdate(int module) {
  UpdateCallBackFunc fn = fn_.load();
  if (fn == nullptr) return false;
  try {
    return fn(module) != 0;
  } catch (...) {
    return false;
  }
}
