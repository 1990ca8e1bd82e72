// A call into the library that must return: it runs on a thread of its own, and one that
// has not returned within the limit fails the test instead of hanging it.
#ifndef TESTS_E2E_BOUNDED_CALL_H_
#define TESTS_E2E_BOUNDED_CALL_H_

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace e2e {

// Far beyond what any of these calls takes; reaching it means the call hangs.
constexpr std::chrono::seconds kHangLimit{10};

// The answer of `call`. When it has not returned within kHangLimit the test fails and
// `release` is called again and again to free it (a fifo's other end opened and closed, for
// each open that blocks, say); a call still stuck after another kHangLimit ends the
// process, since its thread cannot be taken back.
template <class Result>
Result ReturnsInTime(
    const char* what, std::function<Result()> call, const std::function<void()>& release = [] {}) {
  auto answer = std::make_shared<std::promise<Result>>();
  std::future<Result> returned = answer->get_future();
  std::thread([answer, call = std::move(call)] { answer->set_value(call()); }).detach();
  if (returned.wait_for(kHangLimit) != std::future_status::ready) {
    ADD_FAILURE() << what << " did not return within " << kHangLimit.count() << " s";
    const auto give_up = std::chrono::steady_clock::now() + kHangLimit;
    do {
      release();
    } while (returned.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
             std::chrono::steady_clock::now() < give_up);
    if (returned.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      std::fprintf(stderr, "%s is still stuck; giving up\n", what);
      std::abort();
    }
  }
  return returned.get();
}

}  // namespace e2e

#endif  // TESTS_E2E_BOUNDED_CALL_H_
