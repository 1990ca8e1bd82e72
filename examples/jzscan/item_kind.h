// What jzscan hands to the library for each operand.
#ifndef EXAMPLES_JZSCAN_ITEM_KIND_H_
#define EXAMPLES_JZSCAN_ITEM_KIND_H_

#include <cstdint>
#include <string>

#include "jzsdk/jzsdk.h"

namespace jzscan {

enum class ItemKind {
  kPath,     // a file by its path
  kMemory,   // a file's bytes as a memory buffer
  kProcess,  // the memory of a running process, the operand being its id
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

#endif  // EXAMPLES_JZSCAN_ITEM_KIND_H_
