// One handling step's use of the local engine: the gate pass, the borrowed instance and
// the properties every handling call gets.
#ifndef SCAN_HANDLING_HANDLE_ENGINE_STEP_H_
#define SCAN_HANDLING_HANDLE_ENGINE_STEP_H_

#include <cstdint>

#include "jz_scan_item.h"
#include "jz_scanner.h"
#include "scan/profile/engine_use_gate.h"
#include "scan/profile/scanner_holder.h"

// Borrows an instance of the local engine (id 2) for one handling call on the calling
// thread and gives it back when it ends. The scan manager is never created here: without
// one, while its engines are not loaded or once it shuts down, no instance is borrowed and
// every call answers -1. The engines stay loaded while the step lives (CEngineUseGate).
class CHandleEngineStep {
 public:
  // Where the engine comes from: the scan manager's local engine unless a test replaced it.
  using EngineFinder = IJzScanner* (*)();

  CHandleEngineStep();
  CHandleEngineStep(const CHandleEngineStep&) = delete;
  CHandleEngineStep& operator=(const CHandleEngineStep&) = delete;

  // Sets "JzSetFileTypeJudgePtr", "JzSetOnlyRepair" and "JzSetPackageContinue", in that
  // order.
  void SetHandleProperties();
  HRESULT SetProperty(const wchar_t* key, const wchar_t* value);
  // The engine's answer to handling `item`: 1 cured, another value not; -1 without an
  // instance.
  int32_t Handle(IJZScanItem* item);

  // REQUIRES: no handling step runs. Null restores the scan manager's engine.
  static void SetEngineFinderForTesting(EngineFinder finder);

 private:
  CEngineUsePass pass_;  // first: it outlives the holder, which gives the instance back
  CScannerHolder holder_;
};

#endif  // SCAN_HANDLING_HANDLE_ENGINE_STEP_H_
