// The host's side of the header's rule that Release of an object must not overlap other
// calls on it: every other call passes the gate shared, Release passes it alone.
#ifndef TESTS_E2E_RELEASE_GATE_H_
#define TESTS_E2E_RELEASE_GATE_H_

#include <mutex>
#include <shared_mutex>

namespace e2e {

// A read-write lock that lets a waiting Release in: glibc's read-write lock prefers
// readers, so under a steady stream of calls a Release would never get its turn. Every
// caller passes the turnstile first, and a Release holds it while it waits for the calls
// in progress to end.
class ReleaseGate {
 public:
  template <class Call>
  auto Shared(Call call) {
    { std::lock_guard<std::mutex> pass(turnstile_); }
    std::shared_lock<std::shared_mutex> calls(calls_);
    return call();
  }
  template <class Call>
  auto Alone(Call call) {
    std::unique_lock<std::mutex> pass(turnstile_);
    std::unique_lock<std::shared_mutex> calls(calls_);
    pass.unlock();
    return call();
  }

 private:
  std::mutex turnstile_;
  std::shared_mutex calls_;
};

}  // namespace e2e

#endif  // TESTS_E2E_RELEASE_GATE_H_
