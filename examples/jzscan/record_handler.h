// Handing detections to handling, one record at a time.
#ifndef EXAMPLES_JZSCAN_RECORD_HANDLER_H_
#define EXAMPLES_JZSCAN_RECORD_HANDLER_H_

#include "jzsdk/jzsdk.h"

namespace jzscan {

// Handles the sample of a detected record with SyncHandle, or with ASyncHandle whose
// answer it waits for; the record's handle and member statuses are refreshed in place.
// Safe from several threads, the library's answer threads included.
class RecordHandler {
 public:
  explicit RecordHandler(bool asynchronous) : asynchronous_(asynchronous) {}

  // The handling code: 0 when the handling ran (see the record's statuses).
  long Handle(ScanResultRecord* record) const;

 private:
  const bool asynchronous_;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_RECORD_HANDLER_H_
