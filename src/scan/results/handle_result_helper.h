// Assembling the results of the scan and handling pipeline.
#ifndef SCAN_RESULTS_HANDLE_RESULT_HELPER_H_
#define SCAN_RESULTS_HANDLE_RESULT_HELPER_H_

#include "api/result/jz_result_impl.h"
#include "api/result/jz_sub_result_impl.h"

// Assembles pipeline results: the member lists of scan and handling results. Holds no
// state; one instance per process (Base::single_instance<CHandleResultHelper>). Safe for
// concurrent use.
class CHandleResultHelper {
 public:
  // Appends `sub_result` to the member list of `result`, which owns it from then on. The
  // sub-result is released when it cannot be appended (no memory, or a null result), so
  // the call always takes it over; a null sub-result adds nothing. Never throws.
  static void AddSubResult(JzResultImpl* result, JzSubResultImpl* sub_result) noexcept;
};

#endif  // SCAN_RESULTS_HANDLE_RESULT_HELPER_H_
