// The update manager: the one object through which the library keeps itself and its
// engines current.
#ifndef UPDATE_UPDATE_MANAGE_H_
#define UPDATE_UPDATE_MANAGE_H_

#include <memory>
#include <string>

#include "update/update_handle.h"

// Process-wide (Base::single_instance<CJzUpdateManage>). Holds the one update handler that
// the setting config_keys::kSdkUpdateSelf chooses: the plug-in driver when it is 1, the
// runner of the external updater otherwise; from then on it forwards. Uninit destroys the
// handler, after which every call acts as without one (a second Init answers false). The
// calls other than NotifyUpdateTimeout come from the front object's caller thread, one at
// a time; the manager takes no lock for them.
class CJzUpdateManage {
 public:
  // Chooses and makes the handler; calls none of its operations.
  CJzUpdateManage();
  // Waits for a timeout handling that runs, then destroys the handler.
  ~CJzUpdateManage();
  CJzUpdateManage(const CJzUpdateManage&) = delete;
  CJzUpdateManage& operator=(const CJzUpdateManage&) = delete;

  // The handler's Init with copies of both texts; without a handler the line
  // "Create CUpdateHandle Object failed" and false.
  bool Init(const std::string& identity_a, const std::string& identity_b);
  // The handler's Start (its answer is not passed on); nothing without a handler.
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

 private:
  std::unique_ptr<IUpdateHandle> handle_;
};

#endif  // UPDATE_UPDATE_MANAGE_H_
