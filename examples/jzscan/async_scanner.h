// Scanning with a bounded number of asynchronous requests in flight.
#ifndef EXAMPLES_JZSCAN_ASYNC_SCANNER_H_
#define EXAMPLES_JZSCAN_ASYNC_SCANNER_H_

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "item_request.h"
#include "item_scanner.h"
#include "report.h"

namespace jzscan {

// Queues ASyncScanFileA, ASyncScanMem, ASyncHandleFileA or (for a process) ASyncScanStream
// requests; Scan blocks while `limit` items are waiting to be sent or unanswered. A few
// sender threads make the requests: the library does part of each request's work on the
// calling thread (it reads the start of a file to learn its type), and one thread doing
// that for every file would leave the library's workers idle. The answers arrive on the
// library's threads (or, for a request the library cannot queue, on the sending thread).
// The destructor waits for every answer, so the engine is never released under a running
// request.
class AsyncScanner : public ItemScanner {
 public:
  AsyncScanner(Report& report, ItemRequest request, unsigned limit);
  AsyncScanner(const AsyncScanner&) = delete;
  AsyncScanner& operator=(const AsyncScanner&) = delete;
  ~AsyncScanner() override;

  void Scan(const std::string& path) override;
  void Finish() override;

 private:
  struct Request;
  static void Answered(ScanResultRecord* record, void* user);
  // Takes queued items and sends them until the scanner ends.
  void SendQueued();
  // Makes the request of one item, counted in in_flight_ already.
  void Send(const std::string& path);
  // One item counted in in_flight_ is done (answered, or refused before it was sent).
  void Done();

  Report& report_;
  const ItemRequest request_;
  const unsigned limit_;
  // A Scan held back at the limit goes on once the count has fallen to here, so that the
  // walking thread is woken once per quarter of the limit instead of once per answer. Every
  // answer lowers the count by one while Scan waits, so the count passes this value.
  const unsigned resume_at_;
  std::mutex mutex_;
  std::condition_variable changed_;   // in_flight_ fell to resume_at_ or to 0
  std::condition_variable sendable_;  // an item was queued, or ending_ was set
  unsigned in_flight_ = 0;            // queued, being sent, or sent and unanswered
  std::deque<std::string> queue_;
  bool ending_ = false;
  std::vector<std::thread> senders_;  // none when no thread could be started: Scan sends
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_ASYNC_SCANNER_H_
