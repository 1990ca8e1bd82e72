// A bounded poll for tests: the bound is a hang guard, never a timing assertion.
#ifndef TESTS_SUPPORT_WAIT_UNTIL_H_
#define TESTS_SUPPORT_WAIT_UNTIL_H_

#include <chrono>
#include <functional>
#include <thread>

#include "test_latch.h"

namespace testing_support {

// Polls `done` until it holds; false when the generous limit passed first.
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + kGenerousWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_WAIT_UNTIL_H_
