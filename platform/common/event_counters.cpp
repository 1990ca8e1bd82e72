/*
 * Finds a counter by a linear strcmp search over a table the caller owns, then raises or reads its
 * atomic count. With duplicate names the first entry is the one used.
 */
#include "event_counters.h"

#include <cstring>

namespace standin {

namespace {

const EventCounter* FindEvent(const EventCounter* table, size_t size, const char* event) {
  if (event == nullptr) {
    return nullptr;
  }
  for (size_t i = 0; i < size; ++i) {
    if (std::strcmp(table[i].name, event) == 0) {
      return &table[i];
    }
  }
  return nullptr;
}

}  // namespace

void BumpEvent(EventCounter* table, size_t size, const char* event) {
  // The table is the caller's own, writable one; FindEvent only searches it.
  auto* counter = const_cast<EventCounter*>(FindEvent(table, size, event));
  if (counter != nullptr) {
    ++counter->count;
  }
}

int CountEvent(const EventCounter* table, size_t size, const char* event) {
  const EventCounter* counter = FindEvent(table, size, event);
  // -1 lets a test tell an unknown name from a known event still at 0.
  return counter == nullptr ? -1 : counter->count.load();
}

}  // namespace standin
