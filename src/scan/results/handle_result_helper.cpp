#include "scan/results/handle_result_helper.h"

void CHandleResultHelper::AddSubResult(JzResultImpl* result, JzSubResultImpl* sub_result) noexcept {
  if (sub_result == nullptr) return;
  if (result != nullptr) {
    try {
      result->SubResults().push_back(sub_result);
      return;
    } catch (...) {
      // No room in the list: the member is dropped below rather than leaked.
    }
  }
  sub_result->Release();
}
