// One check of the cloud query client, run once by the client's check pool.
#ifndef CLOUD_CHECK_TASK_H_
#define CLOUD_CHECK_TASK_H_

#include "base/threads/task_impl.h"

class CCloudQueryClient;

// Holds its client as a plain pointer: the client's Uninit stops the pool, which returns
// only after its thread has stopped running tasks, before the client is deleted. Made with
// ordinary new.
class CCheckTask : public NrxBase::CTaskImpl<CCheckTask> {
 public:
  explicit CCheckTask(CCloudQueryClient* client) : client_(client) {}
  // The client's CheckOnline; 0 without a client.
  int Run(IThreadPool* pool) override;

 private:
  CCloudQueryClient* client_;
};

#endif  // CLOUD_CHECK_TASK_H_
