#include "async_scanner.h"

#include <memory>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "jzsdk/jzsdk.h"

namespace jzscan {

// What a request carries to its answer: the path to report and, for a buffer scan, the
// bytes, which stay alive until the library has answered.
struct AsyncScanner::Request {
  AsyncScanner* owner;
  std::string path;
  std::vector<unsigned char> bytes;
};

void AsyncScanner::Scan(const std::string& path) {
  auto request = std::make_unique<Request>(Request{this, path, {}});
  std::string problem;
  const bool memory = request_ == ItemRequest::kScanMemory;
  if (memory && !ReadFileBytes(path, request->bytes, problem)) {
    report_.Problem(path, problem);
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return in_flight_ < limit_; });
    ++in_flight_;
  }
  // Not under the lock: the answer may come on this thread before the call returns.
  Request* sent = request.release();
  if (memory) {
    ASyncScanMem(sent->bytes.data(), static_cast<unsigned>(sent->bytes.size()), nullptr,
                 &AsyncScanner::Answered, sent);
  } else if (request_ == ItemRequest::kHandlePath) {
    ASyncHandleFileA(sent->path.c_str(), &AsyncScanner::Answered, sent);
  } else if (request_ == ItemRequest::kScanProcess) {
    IJzScanInfo request = ProcessRequest(sent->path);
    ASyncScanStream(&request, &AsyncScanner::Answered, sent);
  } else {
    ASyncScanFileA(sent->path.c_str(), nullptr, &AsyncScanner::Answered, sent);
  }
}

void AsyncScanner::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return in_flight_ == 0; });
}

void AsyncScanner::Answered(ScanResultRecord* record, void* user) {
  std::unique_ptr<Request> request(static_cast<Request*>(user));
  AsyncScanner& owner = *request->owner;
  owner.report_.Answer(request->path, record);
  request.reset();
  std::lock_guard<std::mutex> lock(owner.mutex_);
  --owner.in_flight_;
  owner.changed_.notify_all();
}

}  // namespace jzscan
