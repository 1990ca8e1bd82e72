/*
 * Serves settings from a loaded store, using the key names in config_keys.h, to readers that may
 * run while the store is being replaced. The store and three precomputed switches sit together in
 * one snapshot behind current_. Load and Release never edit a published snapshot: they copy it,
 * change the copy and swap the pointer. Each lookup works on the one snapshot it fetched, so it
 * sees either the old state or the new one. Getters that fill a reference leave it alone when they
 * answer false.
 */
#include "base/config/conf_helper.h"

#include <atomic>
#include <utility>

#include "base/config/config_keys.h"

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

// The first snapshot has no store but does exist, so the other methods can use Current's result
// without a null test.
CJzConfHelper::CJzConfHelper() : current_(std::make_shared<Snapshot>()) {}

std::shared_ptr<const CJzConfHelper::Snapshot> CJzConfHelper::Current() const {
  // Must stay paired with the atomic store in Publish; reading current_ directly while another
  // thread publishes would be a data race.
  return std::atomic_load(&current_);
}

void CJzConfHelper::Publish(std::shared_ptr<const Snapshot> next) {
  std::atomic_store(&current_, std::move(next));
}

int CJzConfHelper::Load(const char* path) {
  // The new store is loaded completely before readers can see it.
  auto config = std::make_shared<CSdkConfig>();
  // The outcome decides only whether the switches are worked out again. The new store is published
  // either way, and the result is 0 either way.
  const bool valid = config->Init(path);
  // Starting from the current snapshot keeps the earlier switches for the case where Init answers
  // false. An exception before Publish leaves the old snapshot in force.
  auto next = std::make_shared<Snapshot>(*Current());
  next->config = config;
  if (valid) {
    next->useYak = config->GetInt(config_keys::kUseYak) == 1;
    next->useCloudQuery = config->GetInt(config_keys::kUseCloudQuery) == 1;
    // Uses the useCloudQuery value set just above, so the order matters. With cloud queries on,
    // hashing is on even if its own key is 0.
    next->needCalcHash = next->useCloudQuery || config->GetInt(config_keys::kNeedCalcHash) == 1;
  }
  Publish(std::move(next));
  return 0;
}

void CJzConfHelper::Release() {
  auto next = std::make_shared<Snapshot>(*Current());
  // The store itself lives on until the last snapshot that refers to it is gone, so a lookup in
  // progress can finish. The switches are kept in the copy and are masked by the config tests in
  // their getters.
  next->config.reset();
  Publish(std::move(next));
}

bool CJzConfHelper::GetIntValue(const wchar_t* key, int32_t& value) const {
  auto current = Current();
  // Has and GetInt must use the same snapshot; fetching it twice could test one store and read
  // another, or meet a null store after Release.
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
  // Only exactly 1 is true: stored values of 0, 2 or -1 all give false.
  return GetIntValue(key, value) && value == 1;
}

bool CJzConfHelper::GetFlagValue(const wchar_t* key) const {
  auto current = Current();
  // Unlike GetBoolValue, this asks GetIntAt without checking Has, so an absent key gets whatever
  // that call makes of it.
  return current->config != nullptr && current->config->GetIntAt(key) == 1;
}

bool CJzConfHelper::IsYakEngineEnabled() const {
  auto current = Current();
  // The config test is needed because useYak keeps its value after Release.
  return current->config != nullptr && current->useYak;
}

bool CJzConfHelper::IsCloudQueryEnabled() const {
  auto current = Current();
  return current->config != nullptr && current->useCloudQuery;
}

bool CJzConfHelper::IsNeedCalcHash() const {
  auto current = Current();
  // With nothing loaded, hashing counts as needed, while the two switches above count as off.
  return current->config == nullptr || current->needCalcHash;
}

int CJzConfHelper::GetWorkerThreadCount() const {
  // GetIntValue's result can be ignored because it leaves count at 1 on false. A stored count is
  // not checked, so 0 or a negative number reaches the caller.
  int32_t count = kUnconfiguredThreadCount;
  GetIntValue(config_keys::kWorkerThread, count);
  return count;
}

int CJzConfHelper::GetHandlerThreadCount() const {
  int32_t count = kUnconfiguredThreadCount;
  GetIntValue(config_keys::kHandlerThread, count);
  return count;
}

// Fixed at 100 * 1024 * 1024 = 104857600 bytes, whatever is loaded.
int CJzConfHelper::GetFixedSizeLimit() const { return kFixedSizeLimit; }

// This and the integer getters down to GetPackExtractMaxFileSize do no range check; the caller
// must handle both false and unsuitable numbers.
bool CJzConfHelper::GetScanLevel(int32_t& value) const {
  return GetIntValue(config_keys::kScanLevel, value);
}
bool CJzConfHelper::GetMaxPdfSize(int32_t& value) const {
  return GetIntValue(config_keys::kMaxPdfSize, value);
}
bool CJzConfHelper::GetScanFiles(int32_t& value) const {
  return GetIntValue(config_keys::kScanFiles, value);
}
bool CJzConfHelper::GetMaxUnpackedFileSize(int32_t& value) const {
  return GetIntValue(config_keys::kMaxUnpackedFileSize, value);
}
bool CJzConfHelper::GetFirstAutoUpdateTimeLimit(int32_t& value) const {
  return GetIntValue(config_keys::kFirstAutoUpdateTimeLimit, value);
}
bool CJzConfHelper::GetAutoUpdateInterval(int32_t& value) const {
  return GetIntValue(config_keys::kAutoUpdateInterval, value);
}
bool CJzConfHelper::GetMaxScanTaskLimit(int32_t& value) const {
  return GetIntValue(config_keys::kMaxScanTaskLimit, value);
}
bool CJzConfHelper::GetMaxHandleTaskLimit(int32_t& value) const {
  return GetIntValue(config_keys::kMaxHandleTaskLimit, value);
}
bool CJzConfHelper::GetMaxBatchQueryLimit(int32_t& value) const {
  return GetIntValue(config_keys::kMaxBatchQueryLimit, value);
}
bool CJzConfHelper::GetMaxBatchQueryThread(int32_t& value) const {
  return GetIntValue(config_keys::kMaxBatchQueryThread, value);
}
bool CJzConfHelper::GetPackExtractMaxFileSize(int32_t& value) const {
  return GetIntValue(config_keys::kPackExtractMaxFileSize, value);
}

// Looked up on each call and independent of useYak, so a caller that needs the engine on as well
// must also ask IsYakEngineEnabled.
bool CJzConfHelper::IsYakMpeEnabled() const { return GetBoolValue(config_keys::kUseYakMpe); }
bool CJzConfHelper::IsYakPuaEnabled() const { return GetBoolValue(config_keys::kUseYakPua); }
bool CJzConfHelper::IsYakHeuristicEnabled() const {
  return GetBoolValue(config_keys::kUseYakHeuristic);
}
bool CJzConfHelper::IsYakSildLoadingEnabled() const {
  return GetBoolValue(config_keys::kUseYakSildLoading);
}
bool CJzConfHelper::IsAsPrivateServer() const {
  return GetBoolValue(config_keys::kSdkAsPrivateServer);
}
bool CJzConfHelper::IsPublicUpdate() const { return GetBoolValue(config_keys::kSdkIsPublicUpdate); }
bool CJzConfHelper::IsUpdateSelf() const { return GetBoolValue(config_keys::kSdkUpdateSelf); }
bool CJzConfHelper::IsUpdateTestMode() const { return GetBoolValue(config_keys::kUpdateTestMode); }
// The switches from here to IsUseProcessVmReadv go through GetFlagValue; moving one to
// GetBoolValue could change its answer for an absent key.
bool CJzConfHelper::IsGetPackageLevels() const {
  return GetFlagValue(config_keys::kGetPackageLevels);
}
bool CJzConfHelper::IsPackageFoundVirusContinue() const {
  return GetFlagValue(config_keys::kPackageFoundVirusContinue);
}
bool CJzConfHelper::IsPackageScanWithHandle() const {
  return GetFlagValue(config_keys::kPackageScanWithHandle);
}
bool CJzConfHelper::IsOnlyRepair() const { return GetFlagValue(config_keys::kSdkOnlyRepair); }
bool CJzConfHelper::IsRecognizeThreatVirus() const {
  return GetFlagValue(config_keys::kRecognizeThreatVirus);
}
bool CJzConfHelper::IsUseProcessVmReadv() const {
  return GetFlagValue(config_keys::kUseProcessVmReadv);
}

// This getter and the next two can answer true with an empty text, when the key is there but its
// text is empty.
bool CJzConfHelper::GetMainUpdateChannel(std::wstring& value) const {
  return GetStringValue(config_keys::kSdkMainUpdateChannel, value);
}
bool CJzConfHelper::GetEngineUpdateChannel(std::wstring& value) const {
  return GetStringValue(config_keys::kSdkEngineUpdateChannel, value);
}
bool CJzConfHelper::GetPrivateUpdate(std::wstring& value) const {
  return GetStringValue(config_keys::kSdkPrivateUpdate, value);
}
bool CJzConfHelper::GetPrivateCloudQueryAddr(std::wstring& value) const {
  // The local keeps the caller's value unchanged when the stored address is empty, a case that
  // counts here as not configured.
  std::wstring address;
  if (!GetStringValue(config_keys::kPrivateCloudQueryAddr, address) || address.empty())
    return false;
  value = std::move(address);
  return true;
}

std::wstring CJzConfHelper::GetIdentityA() const {
  return TextOr(*this, config_keys::kIdentityA, L"");
}
std::wstring CJzConfHelper::GetIdentityB() const {
  return TextOr(*this, config_keys::kIdentityB, L"");
}
std::wstring CJzConfHelper::GetAssetId() const {
  // Goes through TextOr, so an empty stored id also becomes "0" and the caller does not get an
  // empty text.
  return TextOr(*this, config_keys::kAssetId, kNoAsset);
}
std::wstring CJzConfHelper::GetAssetOid() const {
  return TextOr(*this, config_keys::kAssetOid, kNoAsset);
}
