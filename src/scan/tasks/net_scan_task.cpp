#include "scan/tasks/net_scan_task.h"

#include <map>
#include <memory>

#include "scan/items/scan_callbacks.h"
#include "scan/items/scan_failure_mark.h"
#include "scan/items/scan_item.h"
#include "scan/manager/task_monitor.h"
#include "scan/profile/scanner_holder.h"
#include "scan/tasks/scan_task.h"

namespace {

// The items of one engine id in one run, with the instance borrowed for them.
struct ScannerBatch {
  CScannerHolder holder;
  std::vector<ISCanCallBack*> callbacks;
  std::vector<IJZScanItem*> items;
};

ISCanCallBack* CallbackOf(IJZScanItem* item) {
  return static_cast<CJzScanItem*>(item)->GetScanCallBack();
}

// An item that gets no instance is not scanned in this run, yet it is answered: as stopped when a
// stop ended the wait, else as a step that did nothing (a failed one when the engine answered a
// failure).
void ReportUnscanned(AcquireResult result, const _nrx_smart_ptr_t<IJZScanItem>& item,
                     ISCanCallBack* callback) {
  if (result == AcquireResult::kStopped) {
    if (callback != nullptr) callback->OnScanStep(false, item, kStepStopped, true);
    return;
  }
  if (result == AcquireResult::kEngineFailed) MarkScanFailed(item.Get());
  bool last = !static_cast<CJzScanItem*>(item.Get())->AdvanceScanner();
  if (callback != nullptr) callback->OnScanStep(false, item, kStepScanHere, last);
}

}  // namespace

CNetScanTask::~CNetScanTask() {
  // A task dropped unrun still owes its items an answer.
  if (!ran_) {
    size_t count = 0;
    const _nrx_smart_ptr_t<IJZScanItem>* items = Items(count);
    ReportStopped(items, count);
  }
  batch_.clear();
  TellEnd(CThreadTaskMonitor::kBatchTaskKind);
  item_ = nullptr;
}

void CNetScanTask::ReportStopped(const _nrx_smart_ptr_t<IJZScanItem>* items, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!items[i]) continue;
    ISCanCallBack* callback = CallbackOf(items[i].Get());
    if (callback != nullptr) callback->OnScanStep(false, items[i], kStepStopped, true);
  }
}

const _nrx_smart_ptr_t<IJZScanItem>* CNetScanTask::Items(size_t& count) const {
  if (batch_.empty()) {
    count = item_ ? 1 : 0;
    return &item_;
  }
  count = batch_.size();
  return batch_.data();
}

int CNetScanTask::Run(IThreadPool*) {
  ran_ = true;
  size_t count = 0;
  const _nrx_smart_ptr_t<IJZScanItem>* items = Items(count);
  if (CScanTask::IsScanStopped()) {
    ReportStopped(items, count);
    return 0;
  }

  // Ordered by engine id; every borrowed instance goes back when the map ends, after all reports.
  std::map<unsigned, std::unique_ptr<ScannerBatch>> batches;
  for (size_t i = 0; i < count; ++i) {
    const _nrx_smart_ptr_t<IJZScanItem>& item = items[i];
    if (!item) continue;
    ISCanCallBack* callback = CallbackOf(item.Get());
    int32_t id = static_cast<CJzScanItem*>(item.Get())->CurrentScannerId();
    auto found = batches.find(static_cast<unsigned>(id));
    if (found == batches.end()) {
      auto batch = std::make_unique<ScannerBatch>();
      AcquireResult result = CScanTask::BorrowEngine(id, batch->holder);
      if (result != AcquireResult::kLent) {
        ReportUnscanned(result, item, callback);
        continue;
      }
      found = batches.emplace(static_cast<unsigned>(id), std::move(batch)).first;
    }
    found->second->items.push_back(item.Get());
    found->second->callbacks.push_back(callback);
  }

  if (!CScanTask::IsScanStopped()) {
    for (auto& entry : batches) {
      ScannerBatch& batch = *entry.second;
      int32_t answer =
          batch.holder.Scan(batch.items.data(), static_cast<int32_t>(batch.items.size()));
      if (answer < 0 && !CScanTask::IsScanStopped()) {
        for (IJZScanItem* item : batch.items) MarkScanFailed(item);
      }
    }
  }

  // A stop at any point of the batch answers its items as stopped: they were not (all) scanned, and
  // a clean answer would be wrong.
  bool stopped = CScanTask::IsScanStopped();
  for (auto& entry : batches) {
    ScannerBatch& batch = *entry.second;
    for (size_t n = 0; n < batch.items.size(); ++n) {
      _nrx_smart_ptr_t<IJZScanItem> item(batch.items[n]);
      ISCanCallBack* callback = batch.callbacks[n];
      if (stopped) {
        if (callback != nullptr) callback->OnScanStep(false, item, kStepStopped, true);
        continue;
      }
      bool last = !static_cast<CJzScanItem*>(item.Get())->AdvanceScanner();
      if (callback != nullptr) callback->OnScanStep(false, item, kStepScanHere, last);
    }
  }
  return 0;
}
