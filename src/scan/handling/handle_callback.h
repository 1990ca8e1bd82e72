// What a handling task tells the handling manager when it is done.
#ifndef SCAN_HANDLING_HANDLE_CALLBACK_H_
#define SCAN_HANDLING_HANDLE_CALLBACK_H_

#include "base/object/nrx_smart_ptr.h"
#include "jz_scan_item.h"
#include "jzsdk/jzsdk.h"

// Told by the handling tasks through the item they handled. The handling manager
// implements it; tasks never own it, so it is not counted and has no virtual destructor.
class IHandleCallBack {
 public:
  // A result item has been handled; `result` is the item's handled result, or null when
  // the task could not work. The answer is 1.
  virtual int OnHandled(_nrx_smart_ptr_t<IJZScanItem> item, IJzResult* result) = 0;
  // A path item has been handled; its engine answer is on the item. The answer is 1.
  virtual int OnPathHandled(_nrx_smart_ptr_t<IJZScanItem> item) = 0;

 protected:
  ~IHandleCallBack() = default;
};

#endif  // SCAN_HANDLING_HANDLE_CALLBACK_H_
