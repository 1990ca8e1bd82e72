// The gate that keeps the scan manager's engines loaded while a step outside the manager's
// own pools (a handling step) holds one of their instances.
#ifndef SCAN_PROFILE_ENGINE_USE_GATE_H_
#define SCAN_PROFILE_ENGINE_USE_GATE_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Counts the steps that use the engines. The scan manager opens the gate once its engines
// are loaded and closes it before it releases them: Close waits until every step inside
// has left, and a step that finds the gate closed does not enter (it finds no engine).
// One process-wide gate (Instance). Safe for concurrent use.
class CEngineUseGate {
 public:
  static CEngineUseGate& Instance();

  // True when the caller entered and must Leave; false while the gate is closed.
  bool TryEnter();
  void Leave();
  void Open();
  // Closes the gate and returns once no step is inside. REQUIRES: not called by a step
  // that is inside.
  void Close();

 private:
  CEngineUseGate() = default;

  std::mutex mutex_;
  std::condition_variable left_;
  int32_t inside_ = 0;
  bool open_ = false;
};

// Enters the gate for one scope; `entered()` says whether it did.
class CEngineUsePass {
 public:
  CEngineUsePass() : entered_(CEngineUseGate::Instance().TryEnter()) {}
  ~CEngineUsePass() {
    if (entered_) CEngineUseGate::Instance().Leave();
  }
  CEngineUsePass(const CEngineUsePass&) = delete;
  CEngineUsePass& operator=(const CEngineUsePass&) = delete;
  bool entered() const { return entered_; }

 private:
  const bool entered_;
};

#endif  // SCAN_PROFILE_ENGINE_USE_GATE_H_
