// Sleeping through the base library.
#ifndef HULLAPI_IMPL_HULLAPI_TIME_H_
#define HULLAPI_IMPL_HULLAPI_TIME_H_

#include <chrono>
#include <cstdint>
#include <thread>

#include "hullapi/Impl/base_services.h"

namespace hullapi {
namespace time {

// Blocks the calling thread for `milliseconds`, through the base library's utils object.
// When that object is missing or does not sleep, the thread sleeps by itself, so waiting
// loops never turn into busy loops.
inline void HullSleep64(uint64_t milliseconds) {
  if (!hullapi_base::Sleep(milliseconds))
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

inline void HullSleep(uint32_t milliseconds) { HullSleep64(milliseconds); }

}  // namespace time
}  // namespace hullapi

#endif  // HULLAPI_IMPL_HULLAPI_TIME_H_
