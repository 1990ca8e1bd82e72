// Set-up and shut-down of the scan manager: pools, profile, engines and their options.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "base/bags/common_helpers.h"
#include "base/bags/xml_accessors.h"
#include "base/config/conf_helper.h"
#include "base/config/config_keys.h"
#include "base/loader/bring_up.h"
#include "base/loader/module_object.h"
#include "base/loader/teardown_stops.h"
#include "base/logging/logger.h"
#include "base/memory/memory_pool.h"
#include "base/object/single_instance.h"
#include "base/threads/local_thread_pool.h"
#include "base/threads/task_limiter.h"
#include "cloud/cloud_query_addr.h"
#include "cloud/mid_provider.h"
#include "hullapi/hullapi_string.h"
#include "jz_scanner.h"
#include "nrx_base.h"
#include "scan/items/calc_scan_item_info.h"
#include "scan/manager/jz_scan_mgr.h"
#include "scan/manager/task_monitor.h"
#include "scan/profile/engine_use_gate.h"
#include "scan/profile/file_type_judge.h"
#include "scan/profile/setting_cfg.h"

namespace {

// Holds a created engine until the engine table takes it, and undoes it on every other way
// out of the set-up, a throw included.
class PendingEngine {
 public:
  explicit PendingEngine(IJzScanner* engine) : engine_(engine) {}
  PendingEngine(const PendingEngine&) = delete;
  PendingEngine& operator=(const PendingEngine&) = delete;
  ~PendingEngine() {
    if (engine_ == nullptr) return;
    if (initialised_) engine_->Uninit();
    engine_->Release();
  }
  void MarkInitialised() { initialised_ = true; }
  void Keep() { engine_ = nullptr; }

 private:
  IJzScanner* engine_;
  bool initialised_ = false;
};

constexpr int kResultPoolThreads = 4;
constexpr uint32_t kProcessPoolThreads = 1;
// Size settings are given in MiB and sent in bytes as an unsigned 32-bit number.
constexpr int64_t kMaxSizeSettingMiB = 4095;

CJzConfHelper* Conf() { return Base::single_instance<CJzConfHelper>::instance(); }

// The bounds of a thread-count setting, written only here: every pool size the task
// monitor is given comes from ThreadCount. A pool of no threads would never answer, and far
// more than the most would exhaust the host (three pools and engine instances are sized
// from config_keys::kWorkerThread).
constexpr int kMinThreadCount = 1;
constexpr int kMaxThreadCount = 256;

// A pool size from a thread-count setting, within the bounds.
uint32_t ThreadCount(int count) {
  return static_cast<uint32_t>(std::clamp(count, kMinThreadCount, kMaxThreadCount));
}

// Logs a thread-count setting that ThreadCount cuts to its upper bound.
void ReportCutThreadCount(const wchar_t* key, int count) {
  if (count <= kMaxThreadCount) return;
  CLogStream<LOG_ERROR>() << key << L"[" << count << L"] is above " << kMaxThreadCount << L", "
                          << kMaxThreadCount << L" are used\n";
}

// A new local worker pool, or null when memory runs out. It comes from the memory pool
// (whose fail switch can so reach this path); std::bad_alloc does not leave the set-up.
std::shared_ptr<CLocalThreadPool> NewLocalPool() noexcept {
  try {
    return std::allocate_shared<CLocalThreadPool>(
        NrxBase::memory_pool_allocator<CLocalThreadPool>());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const wchar_t* Flag(bool on) { return on ? L"1" : L"0"; }

// A MiB setting as its byte count, held to what 32 bits can carry.
std::wstring MiBToBytes(int32_t mib) {
  int64_t bounded = std::clamp<int64_t>(mib, 0, kMaxSizeSettingMiB);
  return std::to_wstring(static_cast<uint32_t>(bounded << 20));
}

}  // namespace

CJzScanMgr::CJzScanMgr()
    : monitor_(std::make_unique<CThreadTaskMonitor>()),
      file_type_judge_(std::make_shared<CFileTypeJudge>()) {
  Base::RegisterTeardownStop(&CJzScanMgr::EndWorkForTeardown);
}

// A manager destroyed without Uninit (a host that exits without releasing) still uninitialises
// and releases its engines.
CJzScanMgr::~CJzScanMgr() { Uninit(); }

bool CJzScanMgr::Init() {
  // During a teardown the getters answer null for what is gone: nothing is set up then.
  if (Conf() == nullptr) return false;
  shutting_down_ = false;
  // A set-up after a shut-down needs a monitor again. The batch size is read here, when
  // the configuration is loaded, not when the manager was first made.
  if (!monitor_) monitor_ = std::make_unique<CThreadTaskMonitor>();
  monitor_->LoadBatchLimit();
  NrxBase::CModuleObject module(NRX_MODULE_BASE);
  JzCalcScanItemInfo* hashes = Base::single_instance<JzCalcScanItemInfo>::instance();
  if (hashes == nullptr || !hashes->Init()) {
    CLogStream<LOG_ERROR>() << L"JzCalcScanItemInfo init failed\n";
    return false;
  }
  if (!InitThreadPools(module)) {
    CLogStream<LOG_ERROR>() << L"ScanThread init failed\n";
    return false;
  }
  if (!LoadProfile(module)) {
    CLogStream<LOG_ERROR>() << L"init JzSettingCfg failed\n";
    return false;
  }
  if (!InitEngines()) {
    CLogStream<LOG_ERROR>() << L"init Engine Instance failed\n";
    return false;
  }
  CEngineUseGate::Instance().Open();
  int32_t limit = 0;
  Conf()->GetMaxScanTaskLimit(limit);
  if (limiter_) limiter_->Shutdown();
  limiter_ = std::make_unique<CTaskLimiter>(limit);
  // Without archive rules the manager still serves: no file then counts as an archive.
  file_type_judge_->Init();
  return true;
}

bool CJzScanMgr::InitThreadPools(NrxBase::CModuleObject& module) {
  scan_pool_ = NewLocalPool();
  if (!scan_pool_) {
    CLogStream<LOG_ERROR>() << L"Create ThreadPool Failed\n";
    return false;
  }
  batch_pool_ = NewLocalPool();
  if (!batch_pool_) {
    CLogStream<LOG_ERROR>() << L"Create ThreadPool1 Failed\n";
    return false;
  }
  if (!result_pool_) {
    _nrx_smart_ptr_t<IThreadPool> pool(module);
    if (pool) pool->Start(kResultPoolThreads);
    result_pool_ = pool;
  }
  // Reported once per set-up, here, where the thread counts are first used.
  ReportCutThreadCount(config_keys::kWorkerThread, Conf()->GetWorkerThreadCount());
  ReportCutThreadCount(config_keys::kHandlerThread, Conf()->GetHandlerThreadCount());
  uint32_t workers = ThreadCount(Conf()->GetWorkerThreadCount());
  monitor_->SetPool(CThreadTaskMonitor::kScanTaskKind, scan_pool_, static_cast<int>(workers));
  int32_t batch_threads = 0;
  if (Conf()->GetMaxBatchQueryThread(batch_threads)) {
    net_scan_threads_ = std::max(ThreadCount(batch_threads), workers);
  } else {
    net_scan_threads_ = 2 * workers;
  }
  if (!process_pool_) {
    process_pool_ = NewLocalPool();
    if (process_pool_) process_pool_->Start(kProcessPoolThreads);
  }
  monitor_->SetPool(CThreadTaskMonitor::kBatchTaskKind, batch_pool_,
                    static_cast<int>(net_scan_threads_));
  monitor_->Start();
  return true;
}

bool CJzScanMgr::LoadProfile(NrxBase::CModuleObject& module) {
  _nrx_smart_ptr_t<INrxModuleConfig> config(module);
  if (!config) return false;
  const wchar_t* path = config->GetFilePath(L"file.JzEngConf.xml");
  if (path == nullptr) return false;
  CJzSettingCfg* profile = Base::single_instance<CJzSettingCfg>::instance();
  if (profile == nullptr) return false;
  if (profile->Load(path) != 0) {
    CLogStream<LOG_ERROR>() << L"初始化xml[" << path << L"]失败\n";
    return false;
  }
  return true;
}

bool CJzScanMgr::InitEngines() {
  std::vector<unsigned> wanted;
  if (Conf()->IsYakEngineEnabled()) wanted.push_back(JZ_ENGINE_ID_LOCAL);
  if (Conf()->IsCloudQueryEnabled()) wanted.push_back(JZ_ENGINE_ID_CLOUD);
  if (!LoadScanners(wanted)) return false;
  // A second Init after a failed one loads again: the ids are rebuilt, never appended twice.
  engine_ids_.clear();
  for (const auto& entry : engines_) engine_ids_.push_back(entry.first);
  return !engines_.empty();
}

bool CJzScanMgr::LoadScanners(const std::vector<unsigned>& wanted) {
  CJzSettingCfg* profile = Base::single_instance<CJzSettingCfg>::instance();
  if (profile == nullptr) return false;
  _nrx_smart_ptr_t<INrxXmlNode> scanners = profile->GetScannersNode();
  if (!scanners) return false;
  _nrx_smart_ptr_t<INrxXmlNodeList> list = SelectXmlNodes(scanners.Get(), L"scanner");
  if (!list) return false;
  int count = GetXmlNodeCount(list.Get());
  for (int index = 0; index < count; ++index) {
    _nrx_smart_ptr_t<INrxXmlNode> node = GetXmlNodeItem(list.Get(), static_cast<uint32_t>(index));
    if (!node) continue;
    ScannerInfo info;
    if (!ReadScannerInfo(node.Get(), info)) continue;
    if (std::find(wanted.begin(), wanted.end(), info.id) == wanted.end()) continue;
    _nrx_smart_ptr_t<INrxXmlNode> private_node = SelectXmlNode(node.Get(), L"private");
    IJzScanner* engine = nullptr;
    LoadEngine(info, engine, private_node.Get());
  }
  return true;
}

bool CJzScanMgr::ReadScannerInfo(INrxXmlNode* node, ScannerInfo& info) {
  CXmlElementReader element{_nrx_smart_ptr_t<INrxXmlElement>(node)};
  const wchar_t* id = element.GetAttribute(L"id");
  if (id == nullptr) return false;
  long value = wcstol(id, nullptr, 10);
  if (value == -1) {
    CLogStream<LOG_ERROR>() << L"not found scanner id\n";
    return false;
  }
  info.id = static_cast<uint32_t>(value);
  auto text = [&element](const wchar_t* name) {
    const wchar_t* attribute = element.GetAttribute(name);
    return std::wstring(attribute != nullptr ? attribute : L"");
  };
  info.clsid = text(L"clsid");
  info.name = text(L"name");
  info.path = text(L"path");
  return true;
}

bool CJzScanMgr::LoadEngine(const ScannerInfo& info, IJzScanner*& engine,
                            INrxXmlNode* private_node) {
  std::wstring location = QuerySdkRootPath() + L"scan/" + info.path;
  IID clsid{};
  if (!WStringToGuid(info.clsid.c_str(), &clsid)) {
    CLogStream<LOG_ERROR>() << L"guid[" << info.clsid << L"]convert failed,id[" << info.id
                            << L"]\n";
    return false;
  }
  NrxBase::CModuleObject engine_module(JZ_MODULE_SCAN_ENGINE_BASE);
  if (engine_module) engine_module.CreateInstance(clsid, reinterpret_cast<void**>(&engine));
  if (engine == nullptr) {
    CLogStream<LOG_ERROR>() << L"Load[" << location << L"]failed,guid[" << info.clsid << L"]\n";
    return false;
  }
  PendingEngine pending(engine);
  if (NrxFailed(static_cast<uint32_t>(engine->Init(private_node)))) {
    CLogStream<LOG_ERROR>() << L"Init Engine[" << info.id << L"] Failed\n";
    return false;
  }
  pending.MarkInitialised();
  // The table keeps the engine loaded first under an id; a later one is undone at once.
  if (engines_.count(info.id) != 0) return false;
  engine->SetScannerId(info.id);
  uint32_t instances =
      ThreadCount(Conf()->GetHandlerThreadCount()) + ThreadCount(Conf()->GetWorkerThreadCount());
  if (info.id == JZ_ENGINE_ID_LOCAL) {
    SetLocalEngineOptions(engine);
  } else if (info.id == JZ_ENGINE_ID_CLOUD) {
    SetCloudEngineOptions(engine);
    instances = net_scan_threads_;
  }
  // The reference the module gave us becomes the table's.
  engines_[info.id] = engine;
  pending.Keep();
  engine->SetInstanceCount(instances + 1);
  return true;
}

void CJzScanMgr::SetLocalEngineOptions(IJzScanner* engine) {
  CJzConfHelper* conf = Conf();
  int32_t value = 0;
  engine->SetOption(L"yak_scanfiles", conf->GetScanFiles(value)
                                          ? std::to_wstring(static_cast<uint32_t>(value)).c_str()
                                          : L"-1");
  if (conf->GetScanLevel(value)) {
    engine->SetOption(L"yak_scanlevels", std::to_wstring(static_cast<uint32_t>(value)).c_str());
  }
  if (conf->GetMaxUnpackedFileSize(value)) {
    engine->SetOption(L"yak_maxpackagesize", MiBToBytes(value).c_str());
  }
  if (conf->GetMaxPdfSize(value)) engine->SetOption(L"yak_maxpdfsize", MiBToBytes(value).c_str());
  if (conf->GetPackExtractMaxFileSize(value)) {
    engine->SetOption(L"jz_pack_extract_maxfilesize", MiBToBytes(value).c_str());
  }
  engine->SetOption(L"scanner_opt_key_needwritesaferesult", Flag(conf->IsGetPackageLevels()));
  engine->SetOption(L"yak_mpscan", Flag(conf->IsYakMpeEnabled()));
  engine->SetOption(L"yak_pe_record_pua", Flag(conf->IsYakPuaEnabled()));
  engine->SetOption(L"yak_pe_heuristic", Flag(conf->IsYakHeuristicEnabled()));
  engine->SetOption(L"yak_pe_dll_sildloading", Flag(conf->IsYakSildLoadingEnabled()));
}

void CJzScanMgr::SetCloudEngineOptions(IJzScanner* engine) {
  CJzConfHelper* conf = Conf();
  std::wstring address;
  if (!conf->GetPrivateCloudQueryAddr(address)) address = cloud::kBuiltInCloudQueryAddr;
  engine->SetOption(L"scanner_opt_zce_cloudquery_addr", address.c_str());
  NrxBase::CModuleObject base(NRX_MODULE_BASE);
  if (base) {
    _nrx_smart_ptr_t<ISpecialValue> special(base);
    const wchar_t* config_dir = special ? special->GetConfigDir() : nullptr;
    if (config_dir != nullptr) {
      std::wstring cert = std::wstring(config_dir) + L"cloudquery.cfg.yaml";
      engine->SetOption(L"scanner_opt_zce_cloudquery_certpath", cert.c_str());
    }
  }
  engine->SetOption(L"scanner_assertId", conf->GetAssetId().c_str());
  engine->SetOption(L"scanner_assertOid", conf->GetAssetOid().c_str());
  std::wstring machine_id;
  if (CMidProvider* provider = Base::single_instance<CMidProvider>::instance())
    machine_id = provider->GetMachineId();
  engine->SetOption(L"scanner_opt_zce_cloudqueryclientid", machine_id.c_str());
  engine->SetOption(L"scanner_opt_zce_cloudquerymid", machine_id.c_str());
  engine->SetOption(L"scanner_opt_zce_combo", L"scan");
  engine->SetOption(L"scanner_opt_zce_product", L"virezirezar");
}

IJzScanner* CJzScanMgr::FindEngine(int32_t id) const {
  if (id < 0) return nullptr;
  auto entry = engines_.find(static_cast<unsigned>(id));
  return entry == engines_.end() ? nullptr : entry->second;
}

void CJzScanMgr::ReloadEngines() {
  for (const auto& entry : engines_) {
    entry.second->SetOption(L"engine_unloaddef", L"1");
    entry.second->Reload();
  }
}

void CJzScanMgr::Uninit() {
  // First, so that a task waiting for an engine instance ends instead of keeping the pools
  // below from stopping.
  shutting_down_ = true;
  if (monitor_) monitor_->Stop();
  // The pools go first: a task they still hold tells the monitor of its end.
  scan_pool_.reset();
  batch_pool_.reset();
  monitor_.reset();
  // Requests waiting for a slot go away without one before the limiter goes.
  if (limiter_) limiter_->Shutdown();
  limiter_.reset();
  // Process scans borrow engine instances too: they end before the engines go.
  if (process_pool_) process_pool_->Stop();
  process_pool_.reset();
  if (JzCalcScanItemInfo* hashes = Base::single_instance<JzCalcScanItemInfo>::instance()) {
    hashes->Uninit();
  }
  // Handling steps borrow instances outside the pools above: the engines wait for them.
  CEngineUseGate::Instance().Close();
  for (const auto& entry : engines_) {
    entry.second->Uninit();
    entry.second->Release();
  }
  engines_.clear();
  engine_ids_.clear();
  file_type_judge_->Uninit();
  if (result_pool_) result_pool_->Stop();
  result_pool_ = nullptr;
}
