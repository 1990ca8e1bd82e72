// The parties a scan item points back to while it is worked on: the scan manager's step
// callback, the handling manager's callback and the result object under handling. An item
// only stores the pointers, uncounted.
#ifndef SCAN_ITEMS_SCAN_CALLBACKS_H_
#define SCAN_ITEMS_SCAN_CALLBACKS_H_

#include <cstdint>

#include "base/object/nrx_smart_ptr.h"
#include "jz_scan_item.h"

class IHandleCallBack;
class IJzResult;

// The step modes: the answers of ISCanCallBack::QueryScanMode and the `mode` of its
// OnScanStep.
constexpr int kStepStopped = 0;        // the item ends as stopped
constexpr int kStepHandedToBatch = 1;  // the cloud step goes to a batch task
constexpr int kStepScanHere = 2;       // asked: scan on this task; reported: an engine ran

// Told by the scan, batch and process tasks about every engine step of an item. The
// scan manager implements it; the tasks never own it, so it has no virtual destructor.
class ISCanCallBack {
 public:
  // How the engine `engine_id` should take the item: a step mode.
  virtual int QueryScanMode(IJZScanItem* item, int32_t engine_id) = 0;
  // One step is over. `from_scan_task` is false when a batch task reports; `mode` is a
  // step mode; `last` says no engine is left. Answers true when the reporting scan task
  // must end its loop.
  virtual bool OnScanStep(bool from_scan_task, _nrx_smart_ptr_t<IJZScanItem> item, int mode,
                          bool last) = 0;

 protected:
  ~ISCanCallBack() = default;
};

#endif  // SCAN_ITEMS_SCAN_CALLBACKS_H_
