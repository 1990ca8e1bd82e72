// The cloud query client: hands the cloud query service of "module.cloudservice" its
// settings, endpoint and certificate path, then checks that the service is online by one
// small probe query per interval, on a one-thread pool of its own.
#ifndef CLOUD_CLOUD_QUERY_CLIENT_H_
#define CLOUD_CLOUD_QUERY_CLIENT_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/object/nrx_smart_ptr.h"
#include "nrx_cloud.h"
#include "nrx_task.h"

// Created with new by its owner, which calls Init, PostCheckTask, at the end Uninit, and
// deletes it only after Uninit has returned. Init and Uninit run on the owner's thread;
// checks run on the check pool's thread.
class CCloudQueryClient {
 public:
  CCloudQueryClient() = default;
  CCloudQueryClient(const CCloudQueryClient&) = delete;
  CCloudQueryClient& operator=(const CCloudQueryClient&) = delete;

  // Sets the client up once; answers whether it is initialised. Without "usecloudquery"
  // it is initialised and creates nothing.
  bool Init();
  // Queues one check while the check pool runs; nothing otherwise. Answers true.
  bool PostCheckTask();
  // One check, on the check pool's thread: waits out the interval (or the stop), sends one
  // probe and queues the next check. Answers true.
  bool CheckOnline();
  // Stops the checks, waiting for a probe that runs, and releases the pool and the
  // service. Answers true.
  bool Uninit();

 private:
  bool InitCloudService();
  void SetAddress(ICloudQueryService* service);

  int32_t check_interval_ = 20;  // seconds
  std::recursive_mutex setup_lock_;
  std::atomic<bool> initialised_{false};
  // Written by Uninit outside the check mutex, read by a check under it.
  std::atomic<bool> stop_{false};
  _nrx_smart_ptr_t<ICloudQueryService> service_;
  _nrx_smart_ptr_t<IThreadPool> check_pool_;
  std::mutex check_mutex_;
  std::condition_variable check_condition_;
};

#endif  // CLOUD_CLOUD_QUERY_CLIENT_H_
