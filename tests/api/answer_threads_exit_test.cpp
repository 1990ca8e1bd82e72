// The host may end the process while answer threads are still finishing: their shared
// count and list must still be there when they leave, after the exit-time destructors ran.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/threads/answer_threads.h"
#include "child_process.h"

namespace {

constexpr int kAnswers = 8;

// Trivially destructible, so they outlive every exit-time destructor.
std::atomic<bool> armed{false};
std::atomic<bool> released{false};
std::atomic<int> started{0};

int TaskCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

int tasks_before_answers = 0;

// Registered before any of the library's statics are built, so it runs after all of their
// destructors: only then are the waiting answers let go, and it returns once their threads
// are gone (at most a generous while).
void LetAnswersEndAfterTheStaticsWent() {
  if (!armed) return;
  released = true;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (TaskCount() > tasks_before_answers && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

__attribute__((constructor(101))) void RegisterFirst() {
  std::atexit(LetAnswersEndAfterTheStaticsWent);
}

[[noreturn]] void ExitWithAnswersStillRunning() {
  tasks_before_answers = TaskCount();
  armed = true;
  for (int i = 0; i < kAnswers; ++i) {
    RunOnAnswerThread([] {
      ++started;
      while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  while (started < kAnswers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::exit(0);
}

TEST(AnswerThreadsExitTest, AnswersThatEndAfterTheExitTimeDestructorsFindTheirStateIntact) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) ExitWithAnswersStillRunning();
  const int status = testing_support::WaitForChild(child, std::chrono::seconds(30));
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a sanitizer reported the exit";
}

}  // namespace
