#include "update/update_manage.h"

#include <mutex>

#include "base/config/conf_helper.h"
#include "base/loader/teardown_stops.h"
#include "base/logging/logger.h"
#include "base/object/single_instance.h"
#include "update/update_handle_exec.h"
#include "update/update_handle_self.h"

namespace {

// The manager that exists, if any, and the lock a timeout handling runs under. The
// singleton's own getter cannot serve the watchdog: it makes a manager that does not
// exist, and while one is being destroyed it spins on a flag that the destroying thread
// holds, which may be waiting for the watchdog's thread to end.
std::mutex live_manager_mutex;
CJzUpdateManage* live_manager = nullptr;

std::unique_ptr<IUpdateHandle> MakeHandle() {
  CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
  if (settings != nullptr && settings->IsUpdateSelf()) return std::make_unique<CUpdateHandleSelf>();
  return std::make_unique<CUpdateHandleExec>();
}

}  // namespace

CJzUpdateManage::CJzUpdateManage() : handle_(MakeHandle()) {
  Base::RegisterTeardownStop(&CJzUpdateManage::EndWorkForTeardown);
  std::lock_guard<std::mutex> lock(live_manager_mutex);
  live_manager = this;
}

CJzUpdateManage::~CJzUpdateManage() {
  std::lock_guard<std::mutex> lock(live_manager_mutex);
  if (live_manager == this) live_manager = nullptr;
}

bool CJzUpdateManage::Init(const std::string& identity_a, const std::string& identity_b) {
  if (!handle_) {
    CLogStream<LOG_ERROR>() << L"Create CUpdateHandle Object failed\n";
    return false;
  }
  return handle_->Init(identity_a, identity_b);
}

void CJzUpdateManage::Start() {
  if (!handle_) return;
  // Here, when the worker is about to run: the engines and the modules it uses are loaded
  // by now, so their exit clean-up runs after its threads end.
  Base::RunTeardownStopsAtExit();
  handle_->Start();
}

void CJzUpdateManage::SetCallback(ISDKUpdateCallback* callback) {
  if (handle_) handle_->SetCallback(callback);
}

const char* CJzUpdateManage::GetBasicVersion() {
  return handle_ ? handle_->GetBasicVersion() : nullptr;
}

const char* CJzUpdateManage::GetEngineVersion() {
  return handle_ ? handle_->GetEngineVersion() : nullptr;
}

void CJzUpdateManage::Uninit() {
  std::lock_guard<std::mutex> lock(uninit_mutex_);
  if (!handle_) return;
  handle_->Uninit();
  handle_.reset();
}

void CJzUpdateManage::OnUpdateTimeout() {
  // Only the external updater's runner arms the watchdog; its runs, and so its timers, have
  // ended before Uninit destroys it.
  if (auto* runner = dynamic_cast<CUpdateHandleExec*>(handle_.get())) runner->OnUpdateTimeout();
}

void CJzUpdateManage::NotifyUpdateTimeout() {
  std::lock_guard<std::mutex> lock(live_manager_mutex);
  if (live_manager != nullptr) live_manager->OnUpdateTimeout();
}
