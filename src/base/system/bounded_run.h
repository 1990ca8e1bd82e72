// Running a step that may block, waiting for it only so long.
#ifndef BASE_SYSTEM_BOUNDED_RUN_H_
#define BASE_SYSTEM_BOUNDED_RUN_H_

#include <chrono>
#include <functional>

namespace Base {

// Runs `step` on a thread of its own and waits at most `limit` for it to return. True when
// it returned in time; false when it did not (the thread is left to finish on its own, so
// whatever `step` uses must stay valid) or when no thread could be started (`step` has not
// run then). Never throws. REQUIRES: `step` does not throw.
bool RunWithin(std::chrono::milliseconds limit, std::function<void()> step) noexcept;

}  // namespace Base

#endif  // BASE_SYSTEM_BOUNDED_RUN_H_
