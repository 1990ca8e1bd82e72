// Units of work and the worker pools that run them: the task interfaces shared by this
// library's own pools and the base library's worker pool object of "module.base".
#ifndef NRX_TASK_H_
#define NRX_TASK_H_

#include "nrx_object.h"

class IThreadPool;

// Learns that a task has ended. Not reference counted: the observer outlives every task
// that holds it.
class ITaskObserver {
 public:
  // Told once by a task when it ends (its last reference goes); `kind` says which kind of
  // task it was. Answers 1.
  virtual int OnTaskFinished(int kind) = 0;

 protected:
  ~ITaskObserver() = default;
};

// One unit of work, run once by a pool or inline by its creator. Whoever holds the last
// reference destroys it, ran or not.
class ITask : public ISmartUnknown {
 public:
  // Does the work on the calling thread. `pool` is the base library's pool that runs the
  // task, null for the library's own pools and inline runs; no task reads it and no caller
  // looks at the answer. Must not throw.
  virtual int Run(IThreadPool* pool) = 0;
};

// A task that reports its end to an observer.
class ITaskInner : public ITask {
 public:
  // Sets the observer told at the task's end; true when the task will tell it.
  virtual bool SetObserver(ITaskObserver* observer) = 0;
};

// The worker pool object of the base library: a fixed set of threads over one queue.
// Safe for concurrent use.
class IThreadPool : public ISmartUnknown {
 public:
  // Starts `threads` workers unless the pool runs already.
  virtual HRESULT Start(int threads) = 0;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  // Releases the queued tasks unrun and returns only after the pool's threads have
  // stopped running tasks; from one of the pool's own threads it waits for the others.
  virtual HRESULT Stop() = 0;
  // Queues `task`, taking a reference of its own; the caller keeps its own reference.
  virtual HRESULT Post(ITask* task) = 0;
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  // 1 while running; any other value: not started or stopped.
  virtual int GetState() = 0;
};

inline constexpr IID IID_ITask{
    0x6D980C11, 0xC927, 0x4790, {0x93, 0xFE, 0x6B, 0x25, 0xB0, 0x99, 0x90, 0x97}};
inline constexpr IID IID_ITaskInner{
    0xDC464C35, 0xE8E8, 0x4250, {0xAF, 0x36, 0xB6, 0x38, 0xBC, 0xF3, 0x56, 0xA3}};
inline constexpr IID IID_IThreadPool{
    0xB7A4AEC9, 0x6648, 0x4076, {0x8F, 0xB5, 0xB7, 0x86, 0x12, 0xA0, 0x59, 0xC5}};
NRX_BIND_IID(ITask, IID_ITask);
NRX_BIND_IID(ITaskInner, IID_ITaskInner);
NRX_BIND_IID(IThreadPool, IID_IThreadPool);

#endif  // NRX_TASK_H_
