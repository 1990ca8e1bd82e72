// Start-up, shut-down, properties, callbacks and update notifications of the scan engine
// object; its scan operations are in jz_scan_engine_scan.cpp.
#include "api/jz_scan_engine_impl.h"

#include <chrono>
#include <utility>

#include "api/result/error_code_string.h"
#include "api/scan_pipeline_share.h"
#include "base/loader/bring_up.h"
#include "base/logging/logger.h"
#include "base/threads/answer_threads.h"

namespace {

// Scan engine objects that hold a base-library reference of their own. The release that
// drops the last of them waits for the answer threads, as does one that stops the pipeline:
// an object that never took the library (one from CreateInstance left idle) counts for
// nothing.
std::atomic<int> base_holders{0};
// How long such a release waits at most: an answer thread only builds a result and calls
// the host, so this bounds a host callback that never returns.
constexpr std::chrono::seconds kAnswerThreadWait{5};

constexpr int kModuleBasic = 1;
constexpr int kModuleVirusDatabase = 2;

}  // namespace

CJzScanEngineImpl::CJzScanEngineImpl() = default;

CJzScanEngineImpl::~CJzScanEngineImpl() = default;

long CJzScanEngineImpl::Init(const char* config) {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    return InitLocked(config);
  } catch (...) {
    return 1;
  }
}

long CJzScanEngineImpl::InitLocked(const char* config) {
  if (initialised_) return 0;
  if (!holds_base_) {
    if (InitBase() != 1) return 1;
    holds_base_ = true;
    ++base_holders;
  }
  CLogStream<LOG_INFO>() << L"Begin ScanEngine Initialization " << L"\n";

  CScanPipelineShare& pipeline = CScanPipelineShare::Instance();
  std::unique_lock<std::mutex> pipeline_lock = pipeline.Lock();
  pipeline.LoadConfiguration(config);
  if (!CreatePropertyStore()) return 1;
  CJzScanMgr* manager = nullptr;
  try {
    manager = pipeline.Start();
  } catch (...) {
    manager = nullptr;  // a singleton that could not be made: no scan manager
  }
  if (manager == nullptr) return 2;
  scan_mgr_ = manager;
  if (pipeline.IsUpdateRunning()) StoreVersions(pipeline);
  pipeline.AddUser(this);
  pipeline_lock.unlock();

  CLogStream<LOG_INFO>() << L" init done " << L"\n";
  initialised_ = true;
  return 0;
}

void CJzScanEngineImpl::Release() {
  if (RefusesReleaseHere()) return;
  Uninit();
  delete this;
}

bool CJzScanEngineImpl::RefusesReleaseHere() {
  if (!CScanPipelineShare::IsDeliveringUpdate()) return false;
  try {
    CLogStream<LOG_ERROR>() << L"Release in the update callback ignored" << L"\n";
  } catch (...) {
    // Refused all the same.
  }
  return true;
}

void CJzScanEngineImpl::Uninit() noexcept {
  try {
    CScanPipelineShare::Instance().WithdrawFromUpdates(this);
    std::lock_guard<std::mutex> lock(mutex_);
    initialised_ = false;
    if (properties_ != nullptr) {
      properties_->Clear();
      properties_.reset();
    }
    bool stopped_pipeline = false;
    {
      CScanPipelineShare& pipeline = CScanPipelineShare::Instance();
      std::unique_lock<std::mutex> pipeline_lock = pipeline.Lock();
      stopped_pipeline = pipeline.RemoveUser(this);
      scan_mgr_ = nullptr;
    }
    const bool last_base_holder = holds_base_ && --base_holders == 0;
    // Answers still on their way are waited for, so that none reaches the host after this
    // release returns and none outlives the base library whose pool holds their results.
    if (stopped_pipeline || last_base_holder) WaitForAnswerThreads(kAnswerThreadWait);
    if (holds_base_) {
      UninitBase();
      holds_base_ = false;
    }
  } catch (...) {
    // A lock that cannot be taken leaves the object as it is; it is deleted next.
  }
}

bool CJzScanEngineImpl::CreatePropertyStore() noexcept {
  try {
    properties_ = std::make_shared<CJzStringPropertys>();
  } catch (...) {
    properties_.reset();
  }
  return properties_ != nullptr;
}

void CJzScanEngineImpl::StoreVersions(const CScanPipelineShare& pipeline) {
  const std::string& basic = pipeline.BasicVersion();
  const std::string& engine = pipeline.EngineVersion();
  SetPropertyData("jz_basic_version", basic.c_str(), basic.size());
  SetPropertyData("jz_engine_version", engine.c_str(), engine.size());
}

void CJzScanEngineImpl::SetPropertyData(const char* name, const char* data, size_t length) {
  if (name == nullptr || data == nullptr || length == 0 || length > INT32_MAX) return;
  properties_->SetValue(name, data, static_cast<int32_t>(length));
}

void CJzScanEngineImpl::SetProperty(const char*, const char*) {}

const char* CJzScanEngineImpl::GetProperty(const char* key) {
  if (!initialised_ || properties_ == nullptr || !properties_->HasKey(key)) return nullptr;
  return properties_->GetValue(key);
}

const char* CJzScanEngineImpl::GetErrorString(long code) { return ErrorCodeToString(code); }

void CJzScanEngineImpl::SetUpdateCallBack(ISDKUpdateCallback* callback) {
  host_update_callback_ = callback;
}

void CJzScanEngineImpl::SetSDKCallBack(ISDKMainCallback* callback) {
  try {
    ScanPipeline().ControlStateSetSDKCallBack(callback);
    ScanPipeline().ScanMgrSetSDKCallBack(callback);
  } catch (...) {
    // A control state or scan manager that cannot be made keeps no callback.
  }
}

void CJzScanEngineImpl::SetControlState(int state) {
  try {
    ScanPipeline().ControlStateSetState(state);
  } catch (...) {
    // A control state that cannot be made has no state to set.
  }
}

bool CJzScanEngineImpl::OnUpdate(int module) {
  try {
    CJzScanMgr* manager = scan_mgr_;
    ISDKUpdateCallback* host = host_update_callback_;
    if (host != nullptr && host->OnUpdate(module)) {
      CLogStream<LOG_INFO>() << L"Module[" << module
                             << L"] upgrades are completed and handled by the business layer "
                                L"itself"
                             << L"\n";
      return true;
    }
    if (module == kModuleBasic) {
      CLogStream<LOG_INFO>() << L"basic module upgrades are completed , need reboot" << L"\n";
    } else if (module == kModuleVirusDatabase && manager != nullptr) {
      // Without a scan manager (not initialised) there are no engines to reload.
      CLogStream<LOG_INFO>() << L"virus database upgrades are completed , need reload " << L"\n";
      ScanPipeline().ScanMgrReloadEngines(manager);
      CLogStream<LOG_INFO>() << L"reload done " << L"\n";
    }
    return true;
  } catch (...) {
    return false;
  }
}
