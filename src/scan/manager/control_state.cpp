/*
 * Carries each accepted scan state to the shared record, the observers and the host's callback,
 * and ties the cloud client's life to Init and Uninit. Those two take the set-up lock first and
 * the change lock inside it; a setting takes only the change lock, so it does not wait for the
 * client to start or stop. Observers and a callback given before the first Init are wiped by its
 * reset.
 */
#include "scan/manager/control_state.h"

#include <new>

#include "base/loader/teardown_stops.h"
#include "base/logging/logger.h"

bool CControlState::Init() {
  if (initialised_.load()) return true;
  std::lock_guard<std::mutex> setup(setup_lock_);
  // A thread that waited for the lock while another finished Init must not reset again, which
  // would drop observers registered since.
  if (initialised_.load()) return true;
  {
    std::lock_guard<std::recursive_mutex> change(change_lock_);
    try {
      Reset();
    } catch (const std::bad_alloc&) {
      CLogStream<LOG_ERROR>() << L"control state record could not be made\n";
      return false;
    }
  }
  StartCloudClient();
  initialised_.store(true);
  return true;
}

bool CControlState::Uninit() {
  std::lock_guard<std::mutex> setup(setup_lock_);
  if (!initialised_.load()) return true;
  {
    std::lock_guard<std::recursive_mutex> change(change_lock_);
    // Under the change lock, a setting in progress finishes with its observers first, and a later
    // one finds the flag cleared and returns.
    initialised_.store(false);
    Reset();  // the record exists since Init, so nothing here allocates
  }
  // Outside the change lock: the client waits for a probe that runs, and settings of the
  // state need not wait with it.
  StopCloudClient();
  return true;
}

void CControlState::StartCloudClient() {
  if (cloud_client_) return;
  cloud_client_.reset(new (std::nothrow) CCloudQueryClient);
  // Init still answers true without a client: states can be set, and no cloud check is posted.
  if (!cloud_client_) {
    CLogStream<LOG_ERROR>() << L"cloud query client could not be made\n";
    return;
  }
  // A host may exit without Release while a check waits or probes on the check pool.
  Base::RegisterTeardownStop(&CControlState::EndCloudChecksForTeardown);
  // A client whose set-up fails is kept all the same: it posts no check then.
  cloud_client_->Init();
  cloud_client_->PostCheckTask();
}

void CControlState::StopCloudClient() {
  if (!cloud_client_) return;
  cloud_client_->Uninit();
  cloud_client_.reset();
}

void CControlState::SetState(int state) {
  std::lock_guard<std::recursive_mutex> change(change_lock_);
  if (!initialised_.load()) return;
  if (state < kUnsetState || state > kHighestState) return;
  // Stored before anyone is told, so an observer that asks GetState already gets the new state.
  const int old_state = state_.exchange(state);
  UpdateSharedState(state);
  NotifyObservers(state);
  CLogStream<LOG_INFO>() << L"扫描状态由[" << old_state << L"]调整为[" << state << L"]\n";
  NotifyCallBack(state);
}

int CControlState::GetState() const {
  const int state = state_.load();
  return state == kUnsetState ? JZ_CONTROL_SCANNING : state;
}

void CControlState::AddObserver(IControlObserver* observer) {
  std::lock_guard<std::recursive_mutex> lock(observer_lock_);
  observers_.push_back(observer);
}

void CControlState::Reset() {
  state_.store(kUnsetState);
  if (shared_state_ == nullptr)
    shared_state_ = std::make_shared<JzMainEngineKey::_JzControlState>();
  else
    shared_state_->state.store(kUnsetState);
  callback_.store(nullptr);
  ClearObservers();
}

void CControlState::UpdateSharedState(int state) {
  // State 3 leaves the record alone: after 1 and then 3, it still holds 1 while GetState answers
  // 3.
  if (shared_state_ != nullptr && (state == JZ_CONTROL_SCANNING || state == JZ_CONTROL_STOPPED))
    shared_state_->state.store(state);
}

void CControlState::NotifyObservers(int state) {
  std::vector<IControlObserver*> observers;
  {
    std::lock_guard<std::recursive_mutex> lock(observer_lock_);
    // The calls run on a copy, outside the lock, so an observer may add another without disturbing
    // the loop; the newcomer is first told at the next setting.
    observers = observers_;
  }
  for (IControlObserver* observer : observers) observer->OnControlStateChanged(state);
}

void CControlState::NotifyCallBack(int state) {
  // Loaded once, so that clearing the callback meanwhile cannot put a null between the test and
  // the call.
  ISDKMainCallback* callback = callback_.load();
  if (callback != nullptr && (state == JZ_CONTROL_SCANNING || state == JZ_CONTROL_STOPPED))
    callback->OnEvent(JZ_EVENT_CONTROL_STATE_SET, static_cast<uint64_t>(state), 0);
}

void CControlState::ClearObservers() {
  std::lock_guard<std::recursive_mutex> lock(observer_lock_);
  observers_.clear();
}
