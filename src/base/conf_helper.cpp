/*
 * Answers configuration questions from a snapshot that is replaced as a whole and not changed once
 * published. Load and Release copy the current snapshot, alter the copy and publish it; a getter
 * takes the current one and keeps it for its whole lookup, so a swap midway does not disturb it.
 * The snapshot holds the store and three switches worked out at load time, while the keyed
 * settings are looked up in the store on each call.
 */
#include "base/conf_helper.h"

#include <atomic>
#include <utility>

namespace {

constexpr int kFixedSizeLimit = 104857600;  // 100 MiB
// What the thread counts answer while nothing is loaded.
constexpr int kUnconfiguredThreadCount = 1;
// What an asset id or OID is when none is configured.
constexpr const wchar_t* kNoAsset = L"0";

// The text key's value, or `fallback` when it is absent or empty or no store is held.
std::wstring TextOr(const CJzConfHelper& helper, const wchar_t* key, const wchar_t* fallback) {
  std::wstring value;
  return helper.GetStringValue(key, value) && !value.empty() ? value : fallback;
}

}  // namespace

// Starts with a real snapshot that holds no store, so users of Current can dereference the result
// without a test.
CJzConfHelper::CJzConfHelper() : current_(std::make_shared<Snapshot>()) {}

std::shared_ptr<const CJzConfHelper::Snapshot> CJzConfHelper::Current() const {
  // Threads share current_ without a lock, so reads here and writes in Publish use the atomic
  // shared_ptr functions; a plain access beside them would be a data race.
  return std::atomic_load(&current_);
}

void CJzConfHelper::Publish(std::shared_ptr<const Snapshot> next) {
  std::atomic_store(&current_, std::move(next));
}

int CJzConfHelper::Load(const char* path) {
  // The new store is loaded completely before readers can see it.
  auto config = std::make_shared<CSdkConfig>();
  const bool valid = config->Init(path);
  // The copy carries the earlier switches over. When Init answers false the new store is still
  // published, but with those switches: if use_yak was 1 before, IsYakEngineEnabled stays true.
  auto next = std::make_shared<Snapshot>(*Current());
  next->config = config;
  if (valid) {
    next->useYak = config->GetInt(L"use_yak") == 1;
    next->useCloudQuery = config->GetInt(L"usecloudquery") == 1;
    // Cloud queries imply hashing, so usecloudquery 1 with need_calchash 0 still gives true.
    // useCloudQuery must be set before this line.
    next->needCalcHash = next->useCloudQuery || config->GetInt(L"need_calchash") == 1;
  }
  Publish(std::move(next));
  return 0;
}

void CJzConfHelper::Release() {
  auto next = std::make_shared<Snapshot>(*Current());
  // Drops only this copy's reference; a reader still holding an older snapshot keeps its store
  // alive. The switches stay set, which is why their getters test config too.
  next->config.reset();
  Publish(std::move(next));
}

bool CJzConfHelper::GetIntValue(const wchar_t* key, int32_t& value) const {
  auto current = Current();
  // One snapshot serves both Has and GetInt, so they ask the same store. On false, value is left
  // untouched, and callers rely on that for their presets.
  if (current->config == nullptr || !current->config->Has(key)) return false;
  value = current->config->GetInt(key);
  return true;
}

bool CJzConfHelper::GetStringValue(const wchar_t* key, std::wstring& value) const {
  auto current = Current();
  if (current->config == nullptr || !current->config->Has(key)) return false;
  value = current->config->GetString(key);
  return true;
}

bool CJzConfHelper::GetBoolValue(const wchar_t* key) const {
  int32_t value = 0;
  // Only 1 counts as true; a stored 2 gives false, as does an absent key.
  return GetIntValue(key, value) && value == 1;
}

bool CJzConfHelper::GetFlagValue(const wchar_t* key) const {
  auto current = Current();
  // There is no Has test here, so the answer for an absent key rests on what GetIntAt gives for
  // it.
  return current->config != nullptr && current->config->GetIntAt(key) == 1;
}

bool CJzConfHelper::IsYakEngineEnabled() const {
  auto current = Current();
  return current->config != nullptr && current->useYak;
}

bool CJzConfHelper::IsCloudQueryEnabled() const {
  auto current = Current();
  return current->config != nullptr && current->useCloudQuery;
}

bool CJzConfHelper::IsNeedCalcHash() const {
  auto current = Current();
  // Without a store the answer is true, the reverse of the two switches above.
  return current->config == nullptr || current->needCalcHash;
}

int CJzConfHelper::GetWorkerThreadCount() const {
  // The preset stays when GetIntValue answers false; a configured 0 is passed on as 0.
  int32_t count = kUnconfiguredThreadCount;
  GetIntValue(L"workerthread", count);
  return count;
}

int CJzConfHelper::GetHandlerThreadCount() const {
  int32_t count = kUnconfiguredThreadCount;
  GetIntValue(L"handlerthread", count);
  return count;
}

int CJzConfHelper::GetFixedSizeLimit() const { return kFixedSizeLimit; }

// The integer getters from here to GetPackExtractMaxFileSize pass the stored number on without a
// range check.
bool CJzConfHelper::GetScanLevel(int32_t& value) const { return GetIntValue(L"scan_level", value); }
bool CJzConfHelper::GetMaxPdfSize(int32_t& value) const {
  return GetIntValue(L"max_pdf_size", value);
}
bool CJzConfHelper::GetScanFiles(int32_t& value) const { return GetIntValue(L"scan_files", value); }
bool CJzConfHelper::GetMaxUnpackedFileSize(int32_t& value) const {
  return GetIntValue(L"max_unpakedfilesize", value);
}
bool CJzConfHelper::GetFirstAutoUpdateTimeLimit(int32_t& value) const {
  return GetIntValue(L"first_autoupdate_time_limit", value);
}
bool CJzConfHelper::GetAutoUpdateInterval(int32_t& value) const {
  return GetIntValue(L"autoupdate_interval", value);
}
bool CJzConfHelper::GetMaxScanTaskLimit(int32_t& value) const {
  return GetIntValue(L"max_scantasklimit", value);
}
bool CJzConfHelper::GetMaxHandleTaskLimit(int32_t& value) const {
  return GetIntValue(L"max_handletasklimit", value);
}
bool CJzConfHelper::GetMaxBatchQueryLimit(int32_t& value) const {
  return GetIntValue(L"max_batchquery_limit", value);
}
bool CJzConfHelper::GetMaxBatchQueryThread(int32_t& value) const {
  return GetIntValue(L"max_batchquery_thread", value);
}
bool CJzConfHelper::GetPackExtractMaxFileSize(int32_t& value) const {
  return GetIntValue(L"pack_extract_maxfilesize", value);
}

// Not tied to the engine switch: after a valid load with use_yak 0 and use_yak_mpe 1, this is true
// while IsYakEngineEnabled is false.
bool CJzConfHelper::IsYakMpeEnabled() const { return GetBoolValue(L"use_yak_mpe"); }
bool CJzConfHelper::IsYakPuaEnabled() const { return GetBoolValue(L"use_yak_pua"); }
bool CJzConfHelper::IsYakHeuristicEnabled() const { return GetBoolValue(L"use_yak_heuristic"); }
bool CJzConfHelper::IsYakSildLoadingEnabled() const { return GetBoolValue(L"use_yak_sildloading"); }
bool CJzConfHelper::IsAsPrivateServer() const { return GetBoolValue(L"sdk_as_private_server"); }
bool CJzConfHelper::IsPublicUpdate() const { return GetBoolValue(L"sdk_is_public_update"); }
bool CJzConfHelper::IsUpdateSelf() const { return GetBoolValue(L"sdk_update_self"); }
bool CJzConfHelper::IsUpdateTestMode() const { return GetBoolValue(L"update_test_mode"); }
bool CJzConfHelper::IsGetPackageLevels() const { return GetFlagValue(L"get_package_levels"); }
bool CJzConfHelper::IsPackageFoundVirusContinue() const {
  return GetFlagValue(L"package_found_virus_continue");
}
bool CJzConfHelper::IsPackageScanWithHandle() const {
  return GetFlagValue(L"package_scan_with_handle");
}
bool CJzConfHelper::IsOnlyRepair() const { return GetFlagValue(L"sdk_only_repair"); }
bool CJzConfHelper::IsRecognizeThreatVirus() const {
  return GetFlagValue(L"recognize_threat_virus");
}
bool CJzConfHelper::IsUseProcessVmReadv() const { return GetFlagValue(L"use_process_vm_readv"); }

bool CJzConfHelper::GetMainUpdateChannel(std::wstring& value) const {
  return GetStringValue(L"sdk_main_update_channal", value);
}
bool CJzConfHelper::GetEngineUpdateChannel(std::wstring& value) const {
  return GetStringValue(L"sdk_engine_update_channal", value);
}
bool CJzConfHelper::GetPrivateUpdate(std::wstring& value) const {
  return GetStringValue(L"sdk_private_update", value);
}
bool CJzConfHelper::GetPrivateCloudQueryAddr(std::wstring& value) const {
  // Read into a local first, because GetStringValue would already have overwritten value by the
  // time an empty text is turned down.
  std::wstring address;
  if (!GetStringValue(L"private_cloudquery_addr", address) || address.empty()) return false;
  value = std::move(address);
  return true;
}

std::wstring CJzConfHelper::GetIdentityA() const { return TextOr(*this, L"identity_a", L""); }
std::wstring CJzConfHelper::GetIdentityB() const { return TextOr(*this, L"identity_b", L""); }
// An empty asset_id gives "0" just as an absent one does, so callers cannot tell the two apart.
std::wstring CJzConfHelper::GetAssetId() const { return TextOr(*this, L"asset_id", kNoAsset); }
std::wstring CJzConfHelper::GetAssetOid() const { return TextOr(*this, L"asset_oid", kNoAsset); }
