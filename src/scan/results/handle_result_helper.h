// Assembling the results of the scan and handling pipeline.
#ifndef SCAN_RESULTS_HANDLE_RESULT_HELPER_H_
#define SCAN_RESULTS_HANDLE_RESULT_HELPER_H_

#include <cstdint>

#include "api/result/jz_result_impl.h"
#include "api/result/jz_sub_result_impl.h"
#include "jz_scan_item.h"
#include "jzsdk/jzsdk.h"

// Assembles pipeline results: the member lists of scan and handling results, the results
// of path handling and of handling requests that could not be built, and the log line of
// a synchronous path handling. Holds no state; one instance per process
// (Base::single_instance<CHandleResultHelper>). Safe for concurrent use; nothing throws.
// Items passed in must be CJzScanItem objects.
class CHandleResultHelper {
 public:
  // Appends `sub_result` to the member list of `result`, which owns it from then on. The
  // sub-result is released when it cannot be appended (no memory, or a null result), so
  // the call always takes it over; a null sub-result adds nothing. Never throws.
  static void AddSubResult(JzResultImpl* result, JzSubResultImpl* sub_result) noexcept;

  // A result with `path` (null as ""), not detected, `code` and nothing else; made on the
  // heap when the memory pool has no room, null only when no memory is left at all. The
  // caller owns it.
  static JzResultImpl* MakeErrorResult(const char* path, long code) noexcept;
  // The same result made on the heap only, for callers to whom the pool may be down. Null
  // when no memory is left.
  static JzResultImpl* MakeHeapErrorResult(const char* path, long code) noexcept;
  // The result of a handled path item: its path, detected when the local engine left a
  // report on it, scanner id 2, handle status 1281 when the engine answered 1 else 1282,
  // and, when "package_found_virus_continue" is 1 and the engine marked the item as an
  // archive ("file_class_sdk" 1), one sub-result per member report, in member-name order,
  // carrying its "substream_handle_ret". No hashes, virus names or properties. Null when
  // the result cannot be made.
  static JzResultImpl* MakeHandleResult(IJZScanItem* item) noexcept;
  // One level-30 line: "File[path] HandleRet[status]" for a result without an error code,
  // else "errcode[0x<hex>],msg[<status text>]"; nothing for null.
  static void LogResult(IJzResult* result) noexcept;
  // The local engine's answer to handling the item's path.
  static int32_t GetHandleRet(IJZScanItem* item);
};

#endif  // SCAN_RESULTS_HANDLE_RESULT_HELPER_H_
