// Scanning with a bounded number of asynchronous requests in flight.
#ifndef EXAMPLES_JZSCAN_ASYNC_SCANNER_H_
#define EXAMPLES_JZSCAN_ASYNC_SCANNER_H_

#include <condition_variable>
#include <mutex>

#include "item_request.h"
#include "item_scanner.h"
#include "report.h"

namespace jzscan {

// Queues ASyncScanFileA, ASyncScanMem, ASyncHandleFileA or (for a process) ASyncScanStream
// requests; Scan blocks while `limit`
// requests are unanswered. The answers arrive on the library's threads (or, for a request the
// library cannot queue, on the calling thread). The destructor waits for every answer,
// so the engine is never released under a running request.
class AsyncScanner : public ItemScanner {
 public:
  AsyncScanner(Report& report, ItemRequest request, unsigned limit)
      : report_(report), request_(request), limit_(limit) {}
  AsyncScanner(const AsyncScanner&) = delete;
  AsyncScanner& operator=(const AsyncScanner&) = delete;
  ~AsyncScanner() override { Finish(); }

  void Scan(const std::string& path) override;
  void Finish() override;

 private:
  struct Request;
  static void Answered(ScanResultRecord* record, void* user);

  Report& report_;
  const ItemRequest request_;
  const unsigned limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned in_flight_ = 0;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_ASYNC_SCANNER_H_
