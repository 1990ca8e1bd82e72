// The task that runs one cloud-engine step for a whole batch of scan items in one call.
#ifndef SCAN_TASKS_NET_SCAN_TASK_H_
#define SCAN_TASKS_NET_SCAN_TASK_H_

#include <cstddef>
#include <utility>
#include <vector>

#include "base/object/nrx_smart_ptr.h"
#include "jz_scan_item.h"
#include "nrx_task.h"
#include "scan/tasks/observed_task.h"

// Scans its batch (or its single item, while the batch is empty) with one call per engine
// id and reports each item back to the item's callback. An item that cannot be scanned
// because scanning was stopped is reported as stopped, never as finished. A task released
// without having run reports every item it still holds as stopped. Tells its observer,
// when one is set, that a task of kind 1 ended. Pooled; made with MakeObject<CNetScanTask>.
class CNetScanTask : public CObservedTask<CNetScanTask> {
 public:
  using ItemList = std::vector<_nrx_smart_ptr_t<IJZScanItem>>;

  CNetScanTask() = default;
  ~CNetScanTask() override;

  int Run(IThreadPool* pool) override;

  void SetItem(const _nrx_smart_ptr_t<IJZScanItem>& item) { item_ = item; }
  // Hands the single item over to a batch: the task holds no item afterwards.
  _nrx_smart_ptr_t<IJZScanItem> TakeItem() { return std::move(item_); }
  void SetBatch(ItemList&& batch) { batch_ = std::move(batch); }

  // Reports each of `count` items to its callback as stopped (kStepStopped, last).
  static void ReportStopped(const _nrx_smart_ptr_t<IJZScanItem>* items, size_t count);

 private:
  // The items this run works on: the batch, or the task's own item while it is empty.
  // Points into the task, so nothing is allocated for a single item.
  const _nrx_smart_ptr_t<IJZScanItem>* Items(size_t& count) const;

  _nrx_smart_ptr_t<IJZScanItem> item_;
  ItemList batch_;
  bool ran_ = false;
};

#endif  // SCAN_TASKS_NET_SCAN_TASK_H_
