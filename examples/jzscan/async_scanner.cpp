#include "async_scanner.h"

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "file_bytes.h"
#include "jzsdk/jzsdk.h"

namespace jzscan {
namespace {

// Enough senders to keep the library's workers busy with small files: a request's share of
// work on the sending thread is a fraction of its scan.
constexpr unsigned kSenders = 4;

}  // namespace

// What a request carries to its answer: the path to report and, for a buffer scan, the
// bytes, which stay alive until the library has answered.
struct AsyncScanner::Request {
  AsyncScanner* owner;
  std::string path;
  std::vector<unsigned char> bytes;
};

AsyncScanner::AsyncScanner(Report& report, ItemRequest request, unsigned limit)
    : report_(report), request_(request), limit_(limit), resume_at_(limit - (limit + 3) / 4) {
  const unsigned senders = std::min(limit_, kSenders);
  try {
    for (unsigned i = 0; i < senders; ++i) senders_.emplace_back(&AsyncScanner::SendQueued, this);
  } catch (const std::exception&) {  // std::system_error or std::bad_alloc
    // Fewer senders (or none: Scan then sends itself) only make the scan slower.
  }
}

AsyncScanner::~AsyncScanner() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  sendable_.notify_all();
  for (std::thread& sender : senders_) sender.join();
}

void AsyncScanner::Scan(const std::string& path) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return in_flight_ < limit_; });
    // Counted only once queued: a failed push leaves nothing for Finish to wait for.
    if (!senders_.empty()) queue_.push_back(path);
    ++in_flight_;
    if (!senders_.empty()) {
      sendable_.notify_one();
      return;
    }
  }
  Send(path);
}

void AsyncScanner::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return in_flight_ == 0; });
}

void AsyncScanner::SendQueued() {
  for (;;) {
    std::string path;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      sendable_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      if (queue_.empty()) return;  // ending, and nothing left to send
      path = std::move(queue_.front());
      queue_.pop_front();
    }
    Send(path);
  }
}

void AsyncScanner::Send(const std::string& path) {
  // Sender threads have no caller to take an exception: running out of memory for one
  // item's request or bytes is that item's problem.
  std::unique_ptr<Request> request;
  std::string problem;
  const bool memory = request_ == ItemRequest::kScanMemory;
  try {
    request = std::make_unique<Request>(Request{this, path, {}});
    if (memory && !ReadFileBytes(path, request->bytes, problem)) request.reset();
  } catch (const std::bad_alloc&) {
    request.reset();
    problem = "out of memory";
  }
  if (!request) {
    report_.Problem(path, problem);
    Done();
    return;
  }
  // Not under the lock: the answer may come on this thread before the call returns.
  Request* sent = request.release();
  // An empty file goes by path: the library fails a buffer of no bytes.
  if (memory && !sent->bytes.empty()) {
    ASyncScanMem(sent->bytes.data(), static_cast<unsigned>(sent->bytes.size()), nullptr,
                 &AsyncScanner::Answered, sent);
  } else if (request_ == ItemRequest::kHandlePath) {
    ASyncHandleFileA(sent->path.c_str(), &AsyncScanner::Answered, sent);
  } else if (request_ == ItemRequest::kScanProcess) {
    IJzScanInfo request = ProcessRequest(sent->path);
    ASyncScanStream(&request, &AsyncScanner::Answered, sent);
  } else {  // a path scan, or an empty file of a memory scan
    ASyncScanFileA(sent->path.c_str(), nullptr, &AsyncScanner::Answered, sent);
  }
}

void AsyncScanner::Done() {
  // Notified under the lock: once the count reaches 0 the scanner may be destroyed as soon
  // as the lock goes.
  std::lock_guard<std::mutex> lock(mutex_);
  --in_flight_;
  if (in_flight_ == resume_at_ || in_flight_ == 0) changed_.notify_all();
}

void AsyncScanner::Answered(ScanResultRecord* record, void* user) {
  std::unique_ptr<Request> request(static_cast<Request*>(user));
  AsyncScanner& owner = *request->owner;
  owner.report_.Answer(request->path, record);
  request.reset();
  owner.Done();
}

}  // namespace jzscan
