// IThreadPool of "module.base".
#ifndef PLATFORM_MODBASE_THREAD_POOL_H_
#define PLATFORM_MODBASE_THREAD_POOL_H_

#include <memory>

#include "nrx_task.h"
#include "standin_object.h"

namespace standin {

// The queue, the threads and the counts of a pool, shared with its workers so that a
// worker that outlives its pool (see Stop) still has them.
struct PoolCore;

// A set of worker threads over one first-in first-out queue of tasks.
// - GetState: 0 before the first Start, 1 from Start to Stop, 3 after Stop.
// - Start(threads): when the pool does not run (also after a Stop), starts `threads`
//   workers; while it runs, changes nothing. Both answer NRX_S_OK. NRX_E_INVALIDARG for
//   fewer than 1 thread; NRX_E_FAIL when the threads cannot be made (the pool is stopped).
// - Post(task): queues the task with a reference of its own; NRX_E_INVALIDARG for null,
//   NRX_E_FAIL when the pool does not run. Each worker takes the oldest task, calls
//   Run(this) and releases it.
// - Stop: takes no more tasks, releases the queued ones unrun, waits until no task runs any
//   more and ends the workers. Called from a task on one of the pool's own workers, it
//   waits for the other tasks, except those inside Stop themselves (so two workers stopping
//   at once do not wait for each other), and detaches the calling worker, which ends once
//   its task returns. Always NRX_S_OK.
// - The last Release stops the pool.
// Counters "threadpool.post" (a task queued) and "threadpool.run" (a task about to run).
// Safe for concurrent use.
class ThreadPool final : public Object<IThreadPool, IID_IThreadPool> {
 public:
  ThreadPool();

  HRESULT Start(int threads) override;
  void Reserved1() override {}
  void Reserved2() override {}
  HRESULT Stop() override;
  HRESULT Post(ITask* task) override;
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  int GetState() override;

 private:
  ~ThreadPool() override;

  const std::shared_ptr<PoolCore> core_;
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_THREAD_POOL_H_
