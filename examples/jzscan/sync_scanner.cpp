#include "sync_scanner.h"

#include <vector>

#include "file_bytes.h"
#include "jzsdk/jzsdk.h"

namespace jzscan {

void SyncScanner::Scan(const std::string& path) {
  if (kind_ == ItemKind::kPath) {
    report_.Answer(path, SyncScanFileA(path.c_str(), nullptr));
    return;
  }
  if (kind_ == ItemKind::kProcess) {
    IJzScanInfo request = ProcessRequest(path);
    report_.Answer(path, SyncScanStream(&request));
    return;
  }
  std::vector<unsigned char> bytes;
  std::string problem;
  if (!ReadFileBytes(path, bytes, problem)) {
    report_.Problem(path, problem);
    return;
  }
  report_.Answer(path, SyncScanMem(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr));
}

}  // namespace jzscan
