// Borrowing one engine instance for one task step: the holder that keeps it and gives it
// back, and the wait until an engine lends one.
#ifndef SCAN_PROFILE_SCANNER_HOLDER_H_
#define SCAN_PROFILE_SCANNER_HOLDER_H_

#include <cstdint>
#include <functional>

#include "jz_scanner.h"

// One instance borrowed from one engine, for one step of one task on one thread; never
// copied or shared. Its end gives the instance back to the engine that lent it, so the
// engine must stay loaded while a holder keeps one of its instances.
class CScannerHolder {
 public:
  CScannerHolder() = default;
  ~CScannerHolder();
  CScannerHolder(const CScannerHolder&) = delete;
  CScannerHolder& operator=(const CScannerHolder&) = delete;

  // Binds the holder to `engine`, which it does not count. Answers 1.
  int SetModule(IJzScanner* engine);
  // Gives back any instance held, stores `id` and asks the engine for an instance: the
  // engine's answer (JZ_ACQUIRE_*, or a failure code), or -1 without an engine.
  int32_t Acquire(int32_t id);

  // Each answers -1 without an instance, otherwise the instance's own answer.
  HRESULT SetProperty(const wchar_t* key, const wchar_t* value);
  // Scans and logs the engine id, the single item's path or the item count, and the time
  // the call took (level 25); nothing is logged without an instance.
  HRESULT Scan(IJZScanItem** items, int32_t count);
  int32_t Handle(IJZScanItem** item, uint32_t count);

 private:
  // Returns the instance to its engine and drops the holder's reference.
  void GiveBack();

  int32_t id_ = 0;
  IScannerInstance* instance_ = nullptr;  // one reference, the holder's own
  IJzScanner* engine_ = nullptr;          // the engine table holds its reference
};

// How the wait for an instance ended.
enum class AcquireResult {
  kLent,          // the holder has an instance
  kNoEngine,      // no engine of the id is loaded; the holder stays empty
  kEngineFailed,  // the engine answered a failure code; the step fails (status 1)
  kStopped,       // the stop check asked to end the wait; the holder stays empty
};

// True when waiting must end now: scanning stopped or the engines are being shut down.
using StopCheck = std::function<bool()>;
// Blocks the calling thread for the milliseconds given.
using SleepFunction = void (*)(uint32_t);

// Asks `engine`, the scan manager's engine of `id` (null when none is loaded), for an
// instance into `holder` until it lends one: after answer 2 (all lent) it waits 10 ms,
// after answer 3 (try later) 1000 ms, after another non-negative answer it asks again at
// once. `stop_now` (may be empty) is asked after every answer that lent nothing and after
// every wait. Runs on the calling task's thread.
AcquireResult AcquireScanner(IJzScanner* engine, int32_t id, CScannerHolder& holder,
                             const StopCheck& stop_now, SleepFunction sleep);
AcquireResult AcquireScanner(IJzScanner* engine, int32_t id, CScannerHolder& holder,
                             const StopCheck& stop_now);

#endif  // SCAN_PROFILE_SCANNER_HOLDER_H_
