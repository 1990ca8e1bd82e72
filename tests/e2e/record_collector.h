// The records that the exports answer with, as the tests read and free them.
#ifndef TESTS_E2E_RECORD_COLLECTOR_H_
#define TESTS_E2E_RECORD_COLLECTOR_H_

#include <string>
#include <utility>

#include "../api/delivery_collector.h"
#include "jzsdk/jzsdk.h"

namespace e2e {

using testing_support::Delivered;
using testing_support::DeliveryCollector;

// Status and path of a record (a null path as "<null>"), which is freed; {-1, "<no
// record>"} for null.
inline std::pair<long, std::string> Take(ScanResultRecord* record) {
  if (record == nullptr) return {-1, "<no record>"};
  std::pair<long, std::string> seen{record->errorCode,
                                    record->filePath != nullptr ? record->filePath : "<null>"};
  record->Free(record);
  return seen;
}

// The ASync exports' callback: pass a DeliveryCollector as the user value; the record is
// freed on arrival.
inline void DeliverRecord(ScanResultRecord* record, void* user) {
  Delivered delivered;
  delivered.has_answer = record != nullptr;
  std::tie(delivered.status, delivered.path) = Take(record);
  static_cast<DeliveryCollector*>(user)->Add(std::move(delivered));
}

}  // namespace e2e

#endif  // TESTS_E2E_RECORD_COLLECTOR_H_
