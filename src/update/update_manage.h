// The update manager: the one object through which the library keeps itself and its
// engines current.
#ifndef UPDATE_UPDATE_MANAGE_H_
#define UPDATE_UPDATE_MANAGE_H_

#include <memory>
#include <mutex>
#include <string>

#include "update/update_handle.h"

// Process-wide (Base::single_instance<CJzUpdateManage>). Holds the one update handler that
// the setting config_keys::kSdkUpdateSelf chooses: the plug-in driver when it is 1, the
// runner of the external updater otherwise; from then on it forwards. Uninit destroys the
// handler, after which every call acts as without one (a second Init answers false). The
// calls other than NotifyUpdateTimeout come from the front object's caller thread, one at
// a time; the manager takes no lock for them, except that Uninit is serialised with the
// exit-time teardown (EndWorkForTeardown).
class CJzUpdateManage {
 public:
  // Chooses and makes the handler; calls none of its operations. Registers the exit-time
  // teardown step.
  CJzUpdateManage();
  // Waits for a timeout handling that runs, then destroys the handler.
  ~CJzUpdateManage();
  CJzUpdateManage(const CJzUpdateManage&) = delete;
  CJzUpdateManage& operator=(const CJzUpdateManage&) = delete;

  // The handler's Init with copies of both texts; without a handler the line
  // "Create CUpdateHandle Object failed" and false.
  bool Init(const std::string& identity_a, const std::string& identity_b);
  // The handler's Start (its answer is not passed on); nothing without a handler. From
  // here on an exiting process ends the handler's threads first (EndWorkForTeardown).
  void Start();
  // Hands `callback` (not owned; may be null) to the handler.
  void SetCallback(ISDKUpdateCallback* callback);
  // The handler's version texts; null without a handler.
  const char* GetBasicVersion();
  const char* GetEngineVersion();
  // The handler's Uninit, then the handler is destroyed.
  void Uninit();

  // The external updater's watchdog has expired: the external-updater handler's timeout
  // handling; nothing for another handler or none.
  void OnUpdateTimeout();

  // Calls OnUpdateTimeout of the process's update manager, on the calling thread, when
  // one exists; never makes one. The manager is not destroyed meanwhile: its destructor
  // waits. The watchdog timer's expiry comes here, so a timer that outlives the manager,
  // or fires while the manager is being destroyed, neither makes a new manager nor calls
  // one that is going. Safe for concurrent use.
  static void NotifyUpdateTimeout();

  // The teardown step of a process that exits, or unloads the library, with the update
  // manager running: the process's manager, when one exists, is uninitialised, so its
  // worker, its updater program and the plug-in's threads end before what they use is torn
  // down. False when that did not end within a few seconds. Never makes a manager.
  static bool EndWorkForTeardown();

 private:
  std::mutex uninit_mutex_;
  std::unique_ptr<IUpdateHandle> handle_;
};

#endif  // UPDATE_UPDATE_MANAGE_H_
