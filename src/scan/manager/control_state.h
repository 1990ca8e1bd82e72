// The process-wide scan control state that the host sets: 1 scanning, 2 stopped; 0 (read as
// 1) and 3 stop nothing.
#ifndef SCAN_MANAGER_CONTROL_STATE_H_
#define SCAN_MANAGER_CONTROL_STATE_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "cloud/cloud_query_client.h"
#include "jz_scanner.h"
#include "jzsdk/jzsdk.h"
#include "scan/manager/control_observer.h"

// Process-wide (Base::single_instance<CControlState>). Keeps the state, the record the
// engines read it from, the observers and the host's SDK callback (event 1 on every setting
// to 1 or 2). GetState is safe from any thread; settings from several threads are carried
// out one after another, each with its observers and its event.
class CControlState {
 public:
  // The host's states are JZ_CONTROL_SCANNING and JZ_CONTROL_STOPPED. The stored state after
  // a reset reads as scanning; SetState accepts up to kHighestState, which stops nothing.
  static constexpr int kUnsetState = 0;
  static constexpr int kHighestState = 3;

  // Resets everything (state 0, shared value 0, no callback, no observers), then creates
  // the cloud query client, sets it up and posts its first check, unless initialised: true
  // once initialised; false only when the shared record cannot be made.
  bool Init();
  // Resets everything, then uninitialises the cloud query client and destroys it. Answers
  // true.
  bool Uninit();

  // Stores a state of 0 to 3 and carries it out: shared value, observers, log line, SDK
  // event. Other values, and any state before Init, are ignored.
  void SetState(int state);
  // 1 while the stored state is 0, otherwise the stored state.
  int GetState() const;
  // The address handed to engines as "JzControlState"; the pointer it holds stays the same
  // from the first Init on.
  std::shared_ptr<JzMainEngineKey::_JzControlState>* GetSharedStatePtr() { return &shared_state_; }

  // Appends `observer` (not owned; it must outlive its registration, which ends with the
  // next Init or Uninit).
  void AddObserver(IControlObserver* observer);
  // Stores the host's callback (not owned; null for none).
  void SetSDKCallBack(ISDKMainCallback* callback) { callback_.store(callback); }

 private:
  // The exit-time teardown's step: ends the cloud query client's checks, within a time
  // limit, while what they use still exists. True when they ended (or there were none).
  static bool EndCloudChecksForTeardown();

  // Each runs under setup_lock_.
  void StartCloudClient();
  void StopCloudClient();
  // Each runs under change_lock_.
  void Reset();
  void UpdateSharedState(int state);
  void NotifyObservers(int state);
  void NotifyCallBack(int state);
  void ClearObservers();

  std::mutex setup_lock_;  // serialises Init and Uninit
  std::atomic<bool> initialised_{false};
  std::atomic<int> state_{0};
  std::atomic<ISDKMainCallback*> callback_{nullptr};
  std::shared_ptr<JzMainEngineKey::_JzControlState> shared_state_;
  // Serialises settings and resets. Recursive, so that an observer or the host's callback
  // may set the state again from inside a setting.
  std::recursive_mutex change_lock_;
  std::recursive_mutex observer_lock_;  // guards observers_
  std::vector<IControlObserver*> observers_;
  // Created by Init, destroyed by Uninit; guarded by setup_lock_.
  std::unique_ptr<CCloudQueryClient> cloud_client_;
};

#endif  // SCAN_MANAGER_CONTROL_STATE_H_
