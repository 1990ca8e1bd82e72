/*
 * Takes one scan item through its engines in turn, reporting each finished step to the item's
 * callback. Run fills in missing hashes, then asks the callback before each engine whether to scan
 * here, leave the step to a batch or stop; ScanStep borrows an instance, scans, moves the item to
 * its next engine and reports. The item itself carries the position in the engine list, so a batch
 * task can take over where this one leaves off. The stop test and the engine borrowing are static
 * and serve the batch task too.
 */
#include "scan/tasks/scan_task.h"

#include "base/bags/bundle_accessors.h"
#include "base/config/conf_helper.h"
#include "base/logging/logger.h"
#include "base/object/single_instance.h"
#include "jz_item_keys.h"
#include "scan/items/calc_scan_item_info.h"
#include "scan/items/scan_callbacks.h"
#include "scan/items/scan_failure_mark.h"
#include "scan/items/scan_item.h"
#include "scan/manager/control_state.h"
#include "scan/manager/jz_scan_mgr.h"
#include "scan/manager/task_monitor.h"
#include "scan/profile/scanner_holder.h"
#include "scan/profile/scanner_property_values.h"

namespace {

constexpr int32_t kLocalEngineId = 2;

// Tests only that the key exists; the type that GetValuePtr hands back is ignored.
bool HasKey(IASBundle* bundle, const char* key) {
  void* type = nullptr;
  return bundle->GetValuePtr(key, &type) == NRX_S_OK;
}

}  // namespace

CScanTask::~CScanTask() {
  // A task dropped unrun still owes its item an answer.
  if (!ran_ && item_) {
    // Read from the item because callback_ is set only in Run, which has not happened here.
    ISCanCallBack* callback = static_cast<CJzScanItem*>(item_.Get())->GetScanCallBack();
    if (callback != nullptr) callback->OnScanStep(true, item_, kStepStopped, true);
  }
  TellEnd(CThreadTaskMonitor::kScanTaskKind);
  item_ = nullptr;
}

// True for control state JZ_CONTROL_STOPPED or a manager shutting down; a missing singleton counts
// as not stopped. It is also handed to AcquireScanner, so a stop can end the wait for an instance.
bool CScanTask::IsScanStopped() {
  CControlState* state = Base::single_instance<CControlState>::instance();
  if (state != nullptr && state->GetState() == JZ_CONTROL_STOPPED) return true;
  CJzScanMgr* manager = Base::single_instance<CJzScanMgr>::instance();
  return manager != nullptr && manager->IsShuttingDown();
}

// Returns the callback's answer, where true means that the item needs no further steps. Without a
// callback the answer is true as well, since nobody would receive later ones.
bool CScanTask::NotifyStep(const _nrx_smart_ptr_t<IJZScanItem>& item, int mode, bool last) {
  if (callback_ == nullptr) return true;
  return callback_->OnScanStep(true, item, mode, last);
}

int CScanTask::Run(IThreadPool*) {
  ran_ = true;
  if (!item_) {
    CLogStream<LOG_ERROR>() << L"scan engine is empty \n";
    return 0;
  }
  CJzScanItem* item = static_cast<CJzScanItem*>(item_.Get());
  callback_ = item->GetScanCallBack();

  _nrx_smart_ptr_t<IJzFileContent> content;
  _nrx_smart_ptr_t<IASBundle> basic_info;
  item_->GetContent(content.ReleaseAndGetAddressOf());
  item_->GetBasicInfo(basic_info.ReleaseAndGetAddressOf());
  // The manager always builds both; an item lacking either is finished as it is.
  if (!content || !basic_info) {
    CLogStream<LOG_ERROR>() << L"理论上来讲为空来不到这里\n";
    NotifyStep(item_, kStepScanHere, true);
    return 0;
  }
  if (!CalcMissingHashes(content.Get(), basic_info.Get())) {
    NotifyStep(item_, kStepStopped, true);
    return 0;
  }

  for (;;) {
    int32_t id = item->CurrentScannerId();
    // Without a callback the mode is "stopped", so such an item leaves the loop before any engine
    // is borrowed.
    int mode = callback_ != nullptr ? callback_->QueryScanMode(item_.Get(), id) : kStepStopped;
    if (mode == kStepHandedToBatch) {
      // The item is not advanced here: the batch task reads CurrentScannerId itself, and advancing
      // first would skip this engine.
      callback_->OnScanStep(true, item_, kStepHandedToBatch, false);
      return 0;
    }
    if (mode == kStepStopped) {
      NotifyStep(item_, kStepStopped, true);
      return 0;
    }
    if (!ScanStep(id, mode)) return 0;
  }
}

// False only when a stop came before hashing, which Run reports as stopped. Hashing is skipped
// only if both hashes are present: an item with an MD5 but no SHA1 goes through the whole
// calculation.
bool CScanTask::CalcMissingHashes(IJzFileContent* content, IASBundle* basic_info) {
  CJzConfHelper* conf = Base::single_instance<CJzConfHelper>::instance();
  bool need_hash = conf == nullptr || conf->IsNeedCalcHash();
  if (HasKey(basic_info, item_keys::kFileMd5) && HasKey(basic_info, item_keys::kFileSha1)) {
    need_hash = false;
  }
  if (!need_hash) return true;
  if (IsScanStopped()) return false;
  JzCalcScanItemInfo* hashes = Base::single_instance<JzCalcScanItemInfo>::instance();
  if (hashes == nullptr) return true;
  // The answers are not checked: an item without hashes is still scanned.
  switch (content->GetKind()) {
    case JZ_CONTENT_PATH: {
      std::wstring path = GetBundleWString(basic_info, item_keys::kFilePath, L"");
      hashes->CalcFileHash(path.c_str(), basic_info);
      break;
    }
    case JZ_CONTENT_BUFFER: {
      const uint8_t* buffer = nullptr;
      content->GetBuffer(&buffer);
      uint32_t size = content->GetBufferSize();
      hashes->CalcMemMD5(buffer, size, basic_info);
      hashes->CalcMemSHA1(buffer, size, basic_info);
      break;
    }
    default:
      break;
  }
  return true;
}

AcquireResult CScanTask::BorrowEngine(int32_t id, CScannerHolder& holder) {
  CJzScanMgr* manager = Base::single_instance<CJzScanMgr>::instance();
  IJzScanner* engine = manager != nullptr ? manager->FindEngine(id) : nullptr;
  return AcquireScanner(engine, id, holder, &CScanTask::IsScanStopped);
}

bool CScanTask::ScanStep(int32_t id, int mode) {
  CJzScanItem* item = static_cast<CJzScanItem*>(item_.Get());
  // The instance goes back to its engine when the holder ends, after the report.
  CScannerHolder holder;
  switch (BorrowEngine(id, holder)) {
    case AcquireResult::kStopped:
      NotifyStep(item_, 0, true);
      return false;
    case AcquireResult::kEngineFailed:
      // The mark stays in the item's basic information while the loop goes on, so later engines
      // can still detect the item.
      MarkScanFailed(item_.Get());
      break;
    case AcquireResult::kLent: {
      if (id == kLocalEngineId) SetLocalEngineProperties(holder);
      IJZScanItem* items[] = {item_.Get()};
      if (holder.Scan(items, 1) < 0) {
        // A scan cut off by a stop is answered as stopped, never as safe (there may be no
        // later step to do it); any other failure marks the item so that it is not
        // answered as safe.
        if (IsScanStopped()) {
          NotifyStep(item_, 0, true);
          return false;
        }
        MarkScanFailed(item_.Get());
      }
      break;
    }
    case AcquireResult::kNoEngine:
      break;  // the step does nothing and is reported as done
  }
  // Advancing comes before the report because it tells whether this step was the last. With two
  // engines, the first step reports last = false and the second last = true, which also ends Run's
  // loop.
  bool more = item->AdvanceScanner();
  bool stop = NotifyStep(item_, mode, !more);
  return !stop && more;
}

void CScanTask::SetLocalEngineProperties(CScannerHolder& holder) {
  CJzConfHelper* conf = Base::single_instance<CJzConfHelper>::instance();
  CControlState* state = Base::single_instance<CControlState>::instance();
  CJzScanMgr* manager = Base::single_instance<CJzScanMgr>::instance();
  bool with_handle = conf != nullptr && conf->IsPackageScanWithHandle();
  if (with_handle) {
    holder.SetProperty(L"JzSetOnlyRepair", SwitchValue(conf->IsOnlyRepair()));
  }
  // Set on every loan, because a process scan may have left its own never-stopped state on the
  // same instance.
  holder.SetProperty(L"JzControlState",
                     AddressAsValue(state != nullptr ? state->GetSharedStatePtr() : nullptr));
  holder.SetProperty(L"JzSetFileTypeJudgePtr",
                     AddressAsValue(manager != nullptr ? manager->GetFileTypeJudgePtr() : nullptr));
  holder.SetProperty(L"JzIsGetPackageLevels",
                     SwitchValue(conf != nullptr && conf->IsGetPackageLevels()));
  holder.SetProperty(L"JzSetPackageContinue",
                     SwitchValue(conf != nullptr && conf->IsPackageFoundVirusContinue()));
  holder.SetProperty(L"JzPackageScanWithHandle", SwitchValue(with_handle));
}
