/*
 * Lends the local engine to one handling call. The constructor first passes the gate, then asks a
 * replaceable finder function for the engine and borrows an instance into the holder. The property
 * setters and the handling call all go through that holder, so a step that borrowed nothing needs
 * no checks of its own.
 */
#include "scan/handling/handle_engine_step.h"

#include <atomic>

#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"
#include "scan/manager/jz_scan_mgr.h"
#include "scan/profile/scanner_property_values.h"

namespace {

constexpr int32_t kLocalEngineId = 2;

CJzScanMgr* ExistingManager() { return Base::single_instance<CJzScanMgr>::existing(); }

IJzScanner* ManagersLocalEngine() {
  CJzScanMgr* manager = ExistingManager();
  return manager != nullptr ? manager->FindEngine(kLocalEngineId) : nullptr;
}

// Not null at any time: the setter below turns null into the default, so the constructor calls it
// unchecked.
std::atomic<CHandleEngineStep::EngineFinder> engine_finder{&ManagersLocalEngine};

// Handling ignores the control state: only a shut-down ends the wait for an instance.
bool ManagerShuttingDown() {
  CJzScanMgr* manager = ExistingManager();
  return manager != nullptr && manager->IsShuttingDown();
}

}  // namespace

CHandleEngineStep::CHandleEngineStep() {
  // The gate comes before the finder: without a pass no engine is looked up and the holder stays
  // empty.
  if (!pass_.entered()) return;
  IJzScanner* engine = engine_finder.load()();
  if (engine != nullptr) {
    AcquireScanner(engine, kLocalEngineId, holder_, &ManagerShuttingDown);
  }
}

void CHandleEngineStep::SetHandleProperties() {
  CJzConfHelper* conf = Base::single_instance<CJzConfHelper>::instance();
  CJzScanMgr* manager = ExistingManager();
  // Without a manager the property is still set, from a null address.
  holder_.SetProperty(
      L"JzSetFileTypeJudgePtr",
      AddressAsValue(manager != nullptr ? manager->GetFileTypeJudgePtr() : nullptr));
  holder_.SetProperty(L"JzSetOnlyRepair", SwitchValue(conf != nullptr && conf->IsOnlyRepair()));
  holder_.SetProperty(L"JzSetPackageContinue",
                      SwitchValue(conf != nullptr && conf->IsPackageFoundVirusContinue()));
}

HRESULT CHandleEngineStep::SetProperty(const wchar_t* key, const wchar_t* value) {
  return holder_.SetProperty(key, value);
}

int32_t CHandleEngineStep::Handle(IJZScanItem* item) {
  IJZScanItem* items[] = {item};
  return holder_.Handle(items, 1);
}

void CHandleEngineStep::SetEngineFinderForTesting(EngineFinder finder) {
  engine_finder = finder != nullptr ? finder : &ManagersLocalEngine;
}
