// Named call counters that each stand-in library keeps for tests (NrxStandInCount).
#ifndef PLATFORM_COMMON_EVENT_COUNTERS_H_
#define PLATFORM_COMMON_EVENT_COUNTERS_H_

#include <atomic>
#include <cstddef>

namespace standin {

// One counted event. Tables of these are constant-initialised and trivially destructible,
// so they stay usable while the process exits.
struct EventCounter {
  const char* name;
  std::atomic<int> count;
};

// Adds one to the counter named `event`; a name outside the table is ignored.
void BumpEvent(EventCounter* table, size_t size, const char* event);

// The count of `event`, or -1 for a null name or one outside the table.
int CountEvent(const EventCounter* table, size_t size, const char* event);

template <size_t N>
void BumpEvent(EventCounter (&table)[N], const char* event) {
  BumpEvent(table, N, event);
}

template <size_t N>
int CountEvent(const EventCounter (&table)[N], const char* event) {
  return CountEvent(table, N, event);
}

}  // namespace standin

#endif  // PLATFORM_COMMON_EVENT_COUNTERS_H_
