/*
 * Starts one scan pipeline for all scan engine objects, counts its users and stops it when the
 * last one leaves. Start-up and shut-down run under the lifecycle lock, while update notifications
 * arrive without it and see only the state guarded by the update mutex. A notification picks the
 * first user, marks the delivery as going on and calls the user with no lock held. A leaving
 * object therefore withdraws from updates first, which waits for such marks to go, and is removed
 * as a user afterwards.
 */
#include "api/scan_pipeline_share.h"

#include <algorithm>
#include <utility>

#include "api/jz_scan_engine_impl.h"
#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"
#include "base/system/static_tls.h"
#include "hullapi/hullapi_string.h"

namespace {

// Set while the thread runs an update delivery, host callback included: a release of a scan
// engine object made there is refused (it would wait for that very delivery to end).
JZSDK_STATIC_TLS thread_local bool delivering_on_this_thread = false;

}  // namespace

CScanPipelineShare& CScanPipelineShare::Instance() {
  static CScanPipelineShare share;
  return share;
}

std::unique_lock<std::mutex> CScanPipelineShare::Lock() {
  return std::unique_lock<std::mutex>(lifecycle_mutex_);
}

void CScanPipelineShare::LoadConfiguration(const char* config) {
  if (!users_.empty()) return;
  started_ = true;
  // Not tested: without a readable configuration no engine is wanted and the scan
  // manager's Init fails.
  if (CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance())
    settings->Load(config);
}

CJzScanMgr* CScanPipelineShare::Start() {
  // Once the scan manager runs, nothing below is repeated. An update manager whose Init failed
  // does not fail Start and is not tried again until the pipeline has been stopped.
  if (scan_mgr_running_) return scan_mgr_;
  started_ = true;
  if (!control_state_up_) {
    ScanPipeline().ControlStateInit();
    control_state_up_ = true;
  }
  if (scan_mgr_ == nullptr) {
    CJzScanMgr* manager = ScanPipeline().ScanMgrInstance();
    // OnUpdate reads scan_mgr_ without the lifecycle lock, so the pointer is written under the
    // update mutex. The singleton is fetched before locking to keep the locked part short.
    std::lock_guard<std::mutex> lock(update_mutex_);
    scan_mgr_ = manager;
  }
  // After a failed Init scan_mgr_ stays set but scan_mgr_running_ stays false, so the next Start
  // skips the fetch and repeats only the Init.
  if (scan_mgr_ == nullptr || !ScanPipeline().ScanMgrInit(scan_mgr_)) return nullptr;
  scan_mgr_running_ = true;
  ScanPipeline().ControlStateAddObserver(scan_mgr_);

  const CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
  const std::wstring identity_a = settings != nullptr ? settings->GetIdentityA() : L"";
  const std::wstring identity_b = settings != nullptr ? settings->GetIdentityB() : L"";
  if (ScanPipeline().UpdateManageInit(WToUtf8(identity_a.c_str()), WToUtf8(identity_b.c_str()))) {
    update_running_ = true;
    const char* basic = ScanPipeline().UpdateManageGetBasicVersion();
    const char* engine = ScanPipeline().UpdateManageGetEngineVersion();
    basic_version_ = basic != nullptr ? basic : "";
    engine_version_ = engine != nullptr ? engine : "";
    // The callback is set before the start so that the first notification already finds this
    // object.
    ScanPipeline().UpdateManageSetCallback(this);
    ScanPipeline().UpdateManageStart();
  }
  return scan_mgr_;
}

void CScanPipelineShare::AddUser(CJzScanEngineImpl* user) {
  users_.push_back(user);
  std::lock_guard<std::mutex> lock(update_mutex_);
  update_users_.push_back(user);
}

void CScanPipelineShare::WithdrawFromUpdates(CJzScanEngineImpl* user) {
  std::unique_lock<std::mutex> lock(update_mutex_);
  // Leaving the list comes before the wait: no new delivery can pick this user, so only those
  // already marked remain. The wait gives up the mutex, which OnUpdate needs to remove its mark.
  update_users_.erase(std::remove(update_users_.begin(), update_users_.end(), user),
                      update_users_.end());
  delivery_ended_.wait(lock, [this, user] {
    return std::find(delivering_.begin(), delivering_.end(), user) == delivering_.end();
  });
}

bool CScanPipelineShare::RemoveUser(CJzScanEngineImpl* user) {
  users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
  // With users A and B, removing A answers false and removing B stops the pipeline. A user that
  // was never added, for instance because Start failed, also stops it when nobody else is left.
  if (!users_.empty() || !started_) return false;
  Stop();
  return true;
}

void CScanPipelineShare::Stop() {
  if (control_state_up_) ScanPipeline().ControlStateUninit();
  // Every user has withdrawn from the updates, so no delivery is going on: one that comes
  // now finds no user and no scan manager.
  CJzScanMgr* manager = nullptr;
  {
    // The pointer is taken out under the mutex but shut down outside it, so a notification
    // arriving meanwhile answers false at once instead of waiting for the shut-down.
    std::lock_guard<std::mutex> lock(update_mutex_);
    std::swap(manager, scan_mgr_);
  }
  if (manager != nullptr) ScanPipeline().ScanMgrUninit(manager);
  ScanPipeline().UpdateManageUninit();
  ScanPipeline().ResetSettingCfg();
  if (CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance())
    settings->Release();
  started_ = false;
  control_state_up_ = false;
  scan_mgr_running_ = false;
  update_running_ = false;
  basic_version_.clear();
  engine_version_.clear();
}

bool CScanPipelineShare::IsDeliveringUpdate() { return delivering_on_this_thread; }

bool CScanPipelineShare::OnUpdate(int module) {
  try {
    CJzScanEngineImpl* user = nullptr;
    {
      std::lock_guard<std::mutex> lock(update_mutex_);
      if (update_users_.empty() || scan_mgr_ == nullptr) return false;
      user = update_users_.front();
      // The mark is set in the same locked step as the choice of user; otherwise a withdrawal
      // could slip in between and return while this delivery is about to begin.
      delivering_.push_back(user);
    }
    // The old value is kept because a delivery may start inside another on the same thread; the
    // inner one must not clear the flag for the outer.
    const bool was_delivering = delivering_on_this_thread;
    delivering_on_this_thread = true;
    const bool handled = user->OnUpdate(module);
    delivering_on_this_thread = was_delivering;
    {
      std::lock_guard<std::mutex> lock(update_mutex_);
      // Removes one mark only: with two deliveries to A the list goes from A, A to A, and a
      // withdrawal of A keeps waiting for the second.
      delivering_.erase(std::find(delivering_.begin(), delivering_.end(), user));
    }
    // Several withdrawals may wait for different users, so all are woken and each checks its own.
    delivery_ended_.notify_all();
    return handled;
  } catch (...) {
    return false;
  }
}
