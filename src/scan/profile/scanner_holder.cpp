/*
 * Borrows an engine instance, forwards calls to it and returns it. AcquireScanner binds the holder
 * to an engine and repeats Acquire until an instance is lent, a failure code comes back or the
 * stop check ends the wait. SetProperty, Scan and Handle then work on the lent instance and answer
 * -1 while there is none. GiveBack ends the loan, both before a new Acquire and in the destructor.
 */
#include "scan/profile/scanner_holder.h"

#include <chrono>
#include <string>

#include "base/bags/bundle_accessors.h"
#include "base/logging/logger.h"
#include "base/object/nrx_smart_ptr.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"

namespace {

constexpr uint32_t kAllLentWaitMs = 10;
constexpr uint32_t kTryLaterWaitMs = 1000;

// The "file_path" of the item's basic information; empty when there is none.
std::wstring PathOf(IJZScanItem* item) {
  if (item == nullptr) return std::wstring();
  _nrx_smart_ptr_t<IASBundle> info;
  if (item->GetBasicInfo(info.ReleaseAndGetAddressOf()) != NRX_S_OK) return std::wstring();
  return GetBundleWString(info.Get(), item_keys::kFilePath, L"");
}

void SleepThroughBase(uint32_t milliseconds) { hullapi::time::HullSleep(milliseconds); }

}  // namespace

CScannerHolder::~CScannerHolder() { GiveBack(); }

int CScannerHolder::SetModule(IJzScanner* engine) {
  engine_ = engine;
  return 1;
}

int32_t CScannerHolder::Acquire(int32_t id) {
  id_ = id;
  // An instance still held would otherwise stay lent for good.
  GiveBack();
  if (engine_ == nullptr) return -1;
  return engine_->AcquireInstance(&instance_);
}

HRESULT CScannerHolder::SetProperty(const wchar_t* key, const wchar_t* value) {
  if (instance_ == nullptr) return -1;
  return instance_->SetProperty(key, value);
}

HRESULT CScannerHolder::Scan(IJZScanItem** items, int32_t count) {
  if (instance_ == nullptr) return -1;
  const auto started = std::chrono::steady_clock::now();
  const HRESULT answer = instance_->Scan(items, count);
  // Taken before any log text is built, so copying the path does not count towards the scan time.
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  CLogStream<LOG_DEBUG> log;
  // The item's path is copied out of its bag only for a line that is written.
  if (!log.Enabled()) return answer;
  const std::wstring what =
      count == 1 ? L"path[" + PathOf(items != nullptr ? items[0] : nullptr) + L"]"
                 : L"itemcount[" + std::to_wstring(static_cast<uint32_t>(count)) + L"]";
  log << L"scanner[" << static_cast<uint32_t>(id_) << L"] " << what << L" time : [" << ms
      << L"]ms\n";
  return answer;
}

int32_t CScannerHolder::Handle(IJZScanItem** item, uint32_t count) {
  if (instance_ == nullptr) return -1;
  return instance_->Handle(item, count);
}

void CScannerHolder::GiveBack() {
  if (instance_ == nullptr) return;
  // The engine takes the instance back while the holder's own reference still keeps it alive;
  // clearing the pointer afterwards makes a second call do nothing.
  if (engine_ != nullptr) engine_->ReleaseInstance(instance_);
  instance_->Release();
  instance_ = nullptr;
}

AcquireResult AcquireScanner(IJzScanner* engine, int32_t id, CScannerHolder& holder,
                             const StopCheck& stop_now, SleepFunction sleep) {
  if (engine == nullptr) return AcquireResult::kNoEngine;
  holder.SetModule(engine);
  // An empty std::function would throw when called, so it is tested first and counts as never
  // stopping.
  const auto stopped = [&stop_now] { return stop_now && stop_now(); };
  for (;;) {
    const int32_t answer = holder.Acquire(id);
    // Tested before the stop check, so an instance already lent is reported as such even when a
    // stop was requested.
    if (answer == JZ_ACQUIRE_LENT) return AcquireResult::kLent;
    // A failure code will not turn into a loan by asking again.
    if (answer < 0) return AcquireResult::kEngineFailed;
    if (stopped()) return AcquireResult::kStopped;
    if (answer == JZ_ACQUIRE_ALL_LENT || answer == JZ_ACQUIRE_TRY_LATER) {
      sleep(answer == JZ_ACQUIRE_ALL_LENT ? kAllLentWaitMs : kTryLaterWaitMs);
      // A stop raised during the sleep is noticed only here, up to 1000 ms late, but before the
      // engine is asked again.
      if (stopped()) return AcquireResult::kStopped;
    }
  }
}

AcquireResult AcquireScanner(IJzScanner* engine, int32_t id, CScannerHolder& holder,
                             const StopCheck& stop_now) {
  return AcquireScanner(engine, id, holder, stop_now, &SleepThroughBase);
}
