// What jzscan hands the library for each operand.
#ifndef EXAMPLES_JZSCAN_ITEM_REQUEST_H_
#define EXAMPLES_JZSCAN_ITEM_REQUEST_H_

#include <cstdint>
#include <string>

#include "jzsdk/jzsdk.h"

namespace jzscan {

enum class ItemRequest {
  kScanPath,     // a scan of the file by path
  kScanMemory,   // a scan of the file's bytes as a memory buffer
  kHandlePath,   // handling of the file by path, unscanned
  kScanProcess,  // a scan of a running process's memory, the operand being its id
};

// The request for the process whose id is the decimal text `pid` (checked by the command
// line).
inline IJzScanInfo ProcessRequest(const std::string& pid) {
  IJzScanInfo request{};
  request.kind = JZ_SCAN_PROCESS;
  request.target.pid = std::stoull(pid);
  return request;
}

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_ITEM_REQUEST_H_
