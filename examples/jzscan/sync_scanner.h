// Scanning on the caller's thread.
#ifndef EXAMPLES_JZSCAN_SYNC_SCANNER_H_
#define EXAMPLES_JZSCAN_SYNC_SCANNER_H_

#include "item_scanner.h"
#include "report.h"

namespace jzscan {

// One synchronous request at a time (SyncScanFileA or SyncScanMem).
class SyncScanner : public ItemScanner {
 public:
  SyncScanner(Report& report, bool memory) : report_(report), memory_(memory) {}

  void Scan(const std::string& path) override;
  void Finish() override {}

 private:
  Report& report_;
  const bool memory_;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_SYNC_SCANNER_H_
