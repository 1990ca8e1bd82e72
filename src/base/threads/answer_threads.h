// Short-lived detached threads that answer asynchronous requests the pipeline does not
// take, counted so that the last release of the library can wait for them.
#ifndef BASE_THREADS_ANSWER_THREADS_H_
#define BASE_THREADS_ANSWER_THREADS_H_

#include <chrono>
#include <functional>

// Runs `answer` once on a new detached thread, counted until it has returned; exceptions it
// throws are swallowed. When no thread can be started, runs it on the calling thread, so a
// request is answered exactly once either way. Safe for concurrent use.
void RunOnAnswerThread(const std::function<void()>& answer) noexcept;

// Waits until no answer thread runs, at most `limit`; true when none runs. Called on an
// answer thread, it waits for the others only. A thread is counted until just before it
// ends, so the library's code is left right after the count drops. Safe for concurrent use.
bool WaitForAnswerThreads(std::chrono::milliseconds limit) noexcept;

#endif  // BASE_THREADS_ANSWER_THREADS_H_
