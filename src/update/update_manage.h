// The update manager: the one object through which the library keeps itself and its
// engines current.
#ifndef UPDATE_UPDATE_MANAGE_H_
#define UPDATE_UPDATE_MANAGE_H_

#include <memory>

#include "update/update_handle.h"

// Process-wide (Base::single_instance<CJzUpdateManage>). Holds the one update handler
// that the setting config_keys::kSdkUpdateSelf chooses: the plug-in driver when it is 1, the runner
// of the external updater otherwise.
class CJzUpdateManage {
 public:
  // Chooses and makes the handler; calls none of its operations.
  CJzUpdateManage();
  // Waits for a timeout handling that runs, then destroys the handler.
  ~CJzUpdateManage();
  CJzUpdateManage(const CJzUpdateManage&) = delete;
  CJzUpdateManage& operator=(const CJzUpdateManage&) = delete;

  // The external updater's watchdog has expired; does nothing without a handler.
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
