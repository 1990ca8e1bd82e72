// Scanning on the caller's thread.
#ifndef EXAMPLES_JZSCAN_SYNC_SCANNER_H_
#define EXAMPLES_JZSCAN_SYNC_SCANNER_H_

#include "item_request.h"
#include "item_scanner.h"
#include "report.h"

namespace jzscan {

// One synchronous request at a time (SyncScanFileA, SyncScanMem, SyncHandleFileA or, for a
// process, SyncScanStream).
class SyncScanner : public ItemScanner {
 public:
  SyncScanner(Report& report, ItemRequest request) : report_(report), request_(request) {}

  void Scan(const std::string& path) override;
  void Finish() override {}

 private:
  Report& report_;
  const ItemRequest request_;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_SYNC_SCANNER_H_
