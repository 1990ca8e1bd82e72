// The scan pipeline as the scan engine objects share it.
#ifndef API_SCAN_PIPELINE_SHARE_H_
#define API_SCAN_PIPELINE_SHARE_H_

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "jzsdk/jzsdk.h"
#include "scan/pipeline/scan_pipeline.h"

class CJzScanEngineImpl;

// The process-wide part of the library's start-up and shut-down: configuration, control
// state, scan manager and update manager (the last three through ScanPipeline()). The
// process-wide scan engine object and private ones from CreateInstance all use the one
// pipeline; it is started by the first Init that needs it and stopped when no initialised
// object is left, so releasing one object never takes the pipeline from another.
//
// It is also the update manager's update callback: a notification goes to the first
// initialised object that takes updates. No lock is held while it is delivered (the host's
// update callback runs inside it); instead a release first withdraws its object from the
// updates and waits for a delivery to that object to end, so an update never reaches a
// released object or freed engines.
//
// REQUIRES for every operation but OnUpdate, WithdrawFromUpdates and IsDeliveringUpdate: the
// lock from Lock() is held.
class CScanPipelineShare final : public ISDKUpdateCallback {
 public:
  static CScanPipelineShare& Instance();

  // Serialises the pipeline steps of every scan engine object's Init and Uninit.
  std::unique_lock<std::mutex> Lock();

  // Loads the configuration at `config` unless the pipeline runs (an object that joins a
  // running pipeline leaves its configuration alone).
  void LoadConfiguration(const char* config);
  // Starts what does not run yet, in order: control state (once), scan manager, its
  // registration as control-state observer, update manager (its versions read before it
  // gets the callback and starts, so no pass has run yet). Answers the running scan
  // manager, or null when it is missing or its Init failed; what was started stays, and the
  // next Start goes on from there.
  CJzScanMgr* Start();
  // Whether the update manager runs, and the versions it had when it started.
  bool IsUpdateRunning() const { return update_running_; }
  const std::string& BasicVersion() const { return basic_version_; }
  const std::string& EngineVersion() const { return engine_version_; }

  // `user` (initialised, with the scan manager Start answered) takes part from now on, and
  // takes update notifications.
  void AddUser(CJzScanEngineImpl* user);
  // `user` takes update notifications no longer, once a delivery to it on another thread
  // has ended (nothing when it never took any). Called without the lock from Lock(): the
  // host code a delivery runs may start other objects.
  void WithdrawFromUpdates(CJzScanEngineImpl* user);
  // `user` takes part no longer (nothing when it never did). When no user is left and
  // something was started, stops the pipeline in order: control state, scan manager,
  // update manager, engine profile, configuration. True when it stopped the pipeline.
  // REQUIRES: WithdrawFromUpdates(user) has been called.
  bool RemoveUser(CJzScanEngineImpl* user);

  // The update manager's notification: the OnUpdate of the first user taking updates;
  // false without one. Never throws.
  bool OnUpdate(int module) override;
  // Whether the calling thread is delivering an update notification (inside OnUpdate).
  static bool IsDeliveringUpdate();

 private:
  CScanPipelineShare() = default;
  void Stop();

  std::mutex lifecycle_mutex_;
  std::vector<CJzScanEngineImpl*> users_;
  // Guards update_users_, delivering_ and scan_mgr_; taken inside lifecycle_mutex_, never
  // held while an update is delivered.
  std::mutex update_mutex_;
  std::condition_variable delivery_ended_;
  std::vector<CJzScanEngineImpl*> update_users_;  // the users not withdrawn, in order
  std::vector<CJzScanEngineImpl*> delivering_;    // one entry per delivery going on
  CJzScanMgr* scan_mgr_ = nullptr;  // the singleton once taken, also when its Init failed
  bool started_ = false;            // some start-up step ran since the last stop
  bool control_state_up_ = false;
  bool scan_mgr_running_ = false;
  bool update_running_ = false;
  std::string basic_version_;
  std::string engine_version_;
};

#endif  // API_SCAN_PIPELINE_SHARE_H_
