// The scan pipeline as the scan engine objects share it.
#ifndef API_SCAN_PIPELINE_SHARE_H_
#define API_SCAN_PIPELINE_SHARE_H_

#include <mutex>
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
// initialised object, under a lock that a release holds while it removes an object and
// stops the scan manager, so an update never reaches a released object or freed engines.
//
// REQUIRES for every operation but OnUpdate: the lock from Lock() is held.
class CScanPipelineShare final : public ISDKUpdateCallback {
 public:
  static CScanPipelineShare& Instance();

  // Serialises the pipeline steps of every scan engine object's Init and Uninit.
  std::unique_lock<std::mutex> Lock();

  // Loads the configuration at `config` unless the pipeline runs (an object that joins a
  // running pipeline leaves its configuration alone).
  void LoadConfiguration(const char* config);
  // Starts what does not run yet, in order: control state (once), scan manager, its
  // registration as control-state observer, update manager. Answers the running scan
  // manager, or null when it is missing or its Init failed; what was started stays, and the
  // next Start goes on from there.
  CJzScanMgr* Start();
  // Whether the update manager runs, so its versions can be read.
  bool IsUpdateRunning() const { return update_running_; }

  // `user` (initialised, with the scan manager Start answered) takes part from now on.
  void AddUser(CJzScanEngineImpl* user);
  // `user` takes part no longer (nothing when it never did). When no user is left and
  // something was started, stops the pipeline in order: control state, scan manager,
  // update manager, engine profile, configuration. True when it stopped the pipeline.
  bool RemoveUser(CJzScanEngineImpl* user);

  // The update manager's notification: the first user's OnUpdate; false without users.
  // Blocks while a release removes a user. Never throws.
  bool OnUpdate(int module) override;

 private:
  CScanPipelineShare() = default;
  void Stop();

  std::mutex lifecycle_mutex_;
  // Guards users_ and the scan manager against OnUpdate; taken inside lifecycle_mutex_.
  std::mutex update_mutex_;
  std::vector<CJzScanEngineImpl*> users_;
  CJzScanMgr* scan_mgr_ = nullptr;  // the singleton once taken, also when its Init failed
  bool started_ = false;            // some start-up step ran since the last stop
  bool control_state_up_ = false;
  bool scan_mgr_running_ = false;
  bool update_running_ = false;
};

#endif  // API_SCAN_PIPELINE_SHARE_H_
