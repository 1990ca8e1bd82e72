// The settings facade: the one place every component reads its settings from.
#ifndef BASE_CONFIG_CONF_HELPER_H_
#define BASE_CONFIG_CONF_HELPER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/config/sdk_config.h"

// Process-wide (Base::single_instance<CJzConfHelper>) holder of the current configuration
// store, with three engine-selection flags cached at each successful load and one getter per
// setting. Without a store every getter gives its fixed "not configured" answer.
//
// Safe for concurrent use: getters may run on any thread while Load or Release runs. The
// store and the flags form one snapshot, swapped atomically; a reader keeps the snapshot it
// took alive until it is done, so it never sees a store half-loaded or already freed.
class CJzConfHelper {
 public:
  CJzConfHelper();
  CJzConfHelper(const CJzConfHelper&) = delete;
  CJzConfHelper& operator=(const CJzConfHelper&) = delete;

  // Builds a new store from the INI file at `path` and makes it current, replacing any
  // earlier one. A file that yields no section still leaves a store of defaults held, and
  // the cached flags keep the values of the last successful load. Always answers 0.
  int Load(const char* path);
  // Drops the store; the cached flags stay but do not show until a store is held again.
  void Release();

  // The registered key's value into `value` and true; false, `value` untouched, when no
  // store is held or the key is not registered. A key of the other type is registered too:
  // it reads as -1, or as the empty text.
  bool GetIntValue(const wchar_t* key, int32_t& value) const;
  bool GetStringValue(const wchar_t* key, std::wstring& value) const;
  // GetIntValue succeeds and the value is exactly 1.
  bool GetBoolValue(const wchar_t* key) const;
  // A store is held and the registered integer key is exactly 1.
  bool GetFlagValue(const wchar_t* key) const;

  // Cached at load: kUseYak is 1; false without a store.
  bool IsYakEngineEnabled() const;
  // Cached at load: kUseCloudQuery is 1; false without a store.
  bool IsCloudQueryEnabled() const;
  // Cached at load: kUseCloudQuery or kNeedCalcHash is 1; true without a store.
  bool IsNeedCalcHash() const;
  // kWorkerThread / kHandlerThread as they are, unbounded; 1 without a store.
  int GetWorkerThreadCount() const;
  int GetHandlerThreadCount() const;
  // The fixed size limit of 100 MiB, whatever the configuration says.
  int GetFixedSizeLimit() const;

  // Integer settings: false without a store, and always for the keys never registered
  // (kScanFiles, kMaxUnpackedFileSize, kMaxBatchQueryThread).
  bool GetScanLevel(int32_t& value) const;
  bool GetMaxPdfSize(int32_t& value) const;
  bool GetScanFiles(int32_t& value) const;
  bool GetMaxUnpackedFileSize(int32_t& value) const;
  bool GetFirstAutoUpdateTimeLimit(int32_t& value) const;
  bool GetAutoUpdateInterval(int32_t& value) const;
  bool GetMaxScanTaskLimit(int32_t& value) const;
  bool GetMaxHandleTaskLimit(int32_t& value) const;
  bool GetMaxBatchQueryLimit(int32_t& value) const;
  bool GetMaxBatchQueryThread(int32_t& value) const;
  bool GetPackExtractMaxFileSize(int32_t& value) const;

  // Switches, on only for the value 1; false without a store, and always for
  // kSdkAsPrivateServer, which is never registered.
  bool IsYakMpeEnabled() const;
  bool IsYakPuaEnabled() const;
  bool IsYakHeuristicEnabled() const;
  bool IsYakSildLoadingEnabled() const;
  bool IsAsPrivateServer() const;
  bool IsPublicUpdate() const;
  bool IsUpdateSelf() const;
  bool IsUpdateTestMode() const;
  bool IsGetPackageLevels() const;
  bool IsPackageFoundVirusContinue() const;
  bool IsPackageScanWithHandle() const;
  bool IsOnlyRepair() const;
  bool IsRecognizeThreatVirus() const;
  bool IsUseProcessVmReadv() const;

  // Text settings: false without a store, and always for the update channels, which are
  // never registered.
  bool GetMainUpdateChannel(std::wstring& value) const;
  bool GetEngineUpdateChannel(std::wstring& value) const;
  bool GetPrivateUpdate(std::wstring& value) const;
  // True only for a non-empty address.
  bool GetPrivateCloudQueryAddr(std::wstring& value) const;

  // Identity texts of the section "identity": kIdentityA and kIdentityB for the update
  // manager, empty when absent or without a store; kAssetId and kAssetOid for the cloud
  // engine and client, "0" when absent or empty or without a store.
  std::wstring GetIdentityA() const;
  std::wstring GetIdentityB() const;
  std::wstring GetAssetId() const;
  std::wstring GetAssetOid() const;

 private:
  // What the getters read: the store, if any, and the flags of the last successful load.
  struct Snapshot {
    std::shared_ptr<const CSdkConfig> config;
    bool useYak = false;
    bool useCloudQuery = false;
    bool needCalcHash = false;
  };

  std::shared_ptr<const Snapshot> Current() const;
  void Publish(std::shared_ptr<const Snapshot> next);

  // Never null; read and replaced only through std::atomic_load / std::atomic_store.
  std::shared_ptr<const Snapshot> current_;
};

#endif  // BASE_CONFIG_CONF_HELPER_H_
