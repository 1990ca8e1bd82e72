// Scanning on the caller's thread.
#ifndef EXAMPLES_JZSCAN_SYNC_SCANNER_H_
#define EXAMPLES_JZSCAN_SYNC_SCANNER_H_

#include "item_kind.h"
#include "item_scanner.h"
#include "report.h"

namespace jzscan {

// One synchronous request at a time (SyncScanFileA, SyncScanMem or SyncScanStream for a
// process).
class SyncScanner : public ItemScanner {
 public:
  SyncScanner(Report& report, ItemKind kind) : report_(report), kind_(kind) {}

  void Scan(const std::string& path) override;
  void Finish() override {}

 private:
  Report& report_;
  const ItemKind kind_;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_SYNC_SCANNER_H_
