// The callback of the scan engine object's asynchronous operations, for a collector.
#ifndef TESTS_API_ANSWER_COLLECTOR_H_
#define TESTS_API_ANSWER_COLLECTOR_H_

#include "delivery_collector.h"
#include "jzsdk/jzsdk.h"

namespace testing_support {

// Pass with a DeliveryCollector as the user value; the result is released on arrival.
inline void DeliverResult(IJzResult* result, void* user) {
  Delivered delivered;
  if (result != nullptr) {
    delivered.has_answer = true;
    delivered.status = result->GetErrorCode();
    delivered.path = result->GetFilePath();
    result->Release();
  }
  static_cast<DeliveryCollector*>(user)->Add(std::move(delivered));
}

}  // namespace testing_support

#endif  // TESTS_API_ANSWER_COLLECTOR_H_
