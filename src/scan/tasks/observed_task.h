// The common part of the pipeline's scan tasks: pooled, answering ITaskInner, and telling an
// observer when they end.
#ifndef SCAN_TASKS_OBSERVED_TASK_H_
#define SCAN_TASKS_OBSERVED_TASK_H_

#include "base/memory/memory_pool.h"
#include "base/object/nrx_object_impl.h"
#include "nrx_task.h"

// Base of a task class T that lives in a block of the memory pool and reports its end to the
// observer set with SetObserver. T calls TellEnd from its destructor.
template <class T>
class CObservedTask
    : public Base::CNrxInterfaceImpl<T, ITaskInner, NrxBase::memmory_pool_object_creator<T>> {
 public:
  // The ITaskInner part for the ids of ITask, ITaskInner and ISmartUnknown.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Base::AnswerInterface(this, static_cast<ITaskInner*>(this), iid, out,
                                 {&IID_ITask, &IID_ITaskInner, &IID_ISmartUnknown});
  }
  bool SetObserver(ITaskObserver* observer) override {
    observer_ = observer;
    return true;
  }

 protected:
  // Tells the observer, when one is set, that a task of `kind` ended.
  void TellEnd(int kind) {
    if (observer_ != nullptr) observer_->OnTaskFinished(kind);
  }

 private:
  ITaskObserver* observer_ = nullptr;
};

#endif  // SCAN_TASKS_OBSERVED_TASK_H_
