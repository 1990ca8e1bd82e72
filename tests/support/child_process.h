// Waiting for a forked test child without hanging the test.
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H_
#define TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace testing_support {

// The wait status of `child` once it has ended; a child still running after `limit` is
// killed first, so its status then reports SIGKILL.
inline int WaitForChild(pid_t child, std::chrono::seconds limit) {
  int status = -1;
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_CHILD_PROCESS_H_
