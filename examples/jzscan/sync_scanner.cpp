/*
 * Makes one blocking library call per item, chosen by request_, and passes the record straight to
 * the report, which frees it. Nothing is left pending when Scan returns, so Finish has no work.
 */
#include "sync_scanner.h"

#include <vector>

#include "file_bytes.h"
#include "jzsdk/jzsdk.h"

namespace jzscan {

void SyncScanner::Scan(const std::string& path) {
  if (request_ == ItemRequest::kScanPath) {
    report_.Answer(path, SyncScanFileA(path.c_str(), nullptr));
    return;
  }
  if (request_ == ItemRequest::kHandlePath) {
    report_.Answer(path, SyncHandleFileA(path.c_str()));
    return;
  }
  if (request_ == ItemRequest::kScanProcess) {
    IJzScanInfo request = ProcessRequest(path);
    report_.Answer(path, SyncScanStream(&request));
    return;
  }
  // The remaining request kind scans from memory: the file is read whole first, and a failed read
  // becomes a problem without a library call.
  std::vector<unsigned char> bytes;
  std::string problem;
  if (!ReadFileBytes(path, bytes, problem)) {
    report_.Problem(path, problem);
    return;
  }
  // The library fails a buffer of no bytes, while the empty file itself scans clean.
  if (bytes.empty()) {
    report_.Answer(path, SyncScanFileA(path.c_str(), nullptr));
    return;
  }
  report_.Answer(path, SyncScanMem(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr));
}

}  // namespace jzscan
