// The task that carries a finished request's answer to its callback on a pool thread.
#ifndef BASE_THREADS_POST_RESULT_TASK_H_
#define BASE_THREADS_POST_RESULT_TASK_H_

#include <functional>

#include "base/threads/task_impl.h"

// Runs one closure when a pool runs the task. A pool that stops drops its queued tasks
// unrun, and the request's answer would be lost with them: the optional `on_dropped`
// closure is run instead when the task is destroyed without having run, so the owner can
// still answer. Pooled; made with MakeObject<CPostResultTask>(function[, on_dropped]).
class CPostResultTask : public NrxBase::CMemoryPoolTaskImpl<CPostResultTask> {
 public:
  // REQUIRES: neither closure throws.
  explicit CPostResultTask(std::function<void()> function,
                           std::function<void()> on_dropped = nullptr);
  ~CPostResultTask() override;

  // Calls the closure, when it is not empty; the task counts as run from here on.
  int Run(IThreadPool* pool) override;

 private:
  std::function<void()> function_;
  std::function<void()> on_dropped_;  // emptied by Run
};

#endif  // BASE_THREADS_POST_RESULT_TASK_H_
