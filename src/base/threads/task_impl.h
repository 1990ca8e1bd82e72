// Ready ITask implementations over the object model, for tasks with nothing but Run.
#ifndef BASE_THREADS_TASK_IMPL_H_
#define BASE_THREADS_TASK_IMPL_H_

#include "base/memory/memory_pool.h"
#include "base/object/nrx_object_impl.h"
#include "nrx_task.h"

namespace NrxBase {

// Base of a task class T made and destroyed by creator C: the reference count, the ITask
// part and a Run that does nothing, which T replaces.
template <class T, class C = Base::default_object_creator<T>>
class CTaskImpl : public Base::CNrxInterfaceImpl<T, ITask, C> {
 public:
  // The ITask part for the ids of ITask and ISmartUnknown; NRX_E_NOINTERFACE with *out
  // untouched for any other.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Base::AnswerInterface(this, static_cast<ITask*>(this), iid, out,
                                 {&IID_ITask, &IID_ISmartUnknown});
  }
  int Run(IThreadPool*) override { return 0; }
};

// A task allocated from the memory pool, returned there on its last release.
template <class T>
class CMemoryPoolTaskImpl : public CTaskImpl<T, memmory_pool_object_creator<T>> {};

}  // namespace NrxBase

#endif  // BASE_THREADS_TASK_IMPL_H_
