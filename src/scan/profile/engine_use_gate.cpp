/*
 * Admits and counts steps under one mutex, so that Close can shut the gate first and then wait for
 * the count to reach 0.
 */
#include "scan/profile/engine_use_gate.h"

CEngineUseGate& CEngineUseGate::Instance() {
  // Never destroyed: steps may still pass it while the process exits.
  static CEngineUseGate* gate = new CEngineUseGate();
  return *gate;
}

bool CEngineUseGate::TryEnter() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return false;
  ++inside_;
  return true;
}

void CEngineUseGate::Leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (--inside_ == 0) left_.notify_all();
}

void CEngineUseGate::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = true;
}

void CEngineUseGate::Close() {
  std::unique_lock<std::mutex> lock(mutex_);
  open_ = false;
  // The wait frees the mutex while it sleeps, so Leave can still lower the count.
  left_.wait(lock, [this] { return inside_ == 0; });
}
