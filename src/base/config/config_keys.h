// The configuration keys: the one place their texts are written. The store registers the
// keys of the table, and every reader names a key by its constant here.
#ifndef BASE_CONFIG_CONFIG_KEYS_H_
#define BASE_CONFIG_CONFIG_KEYS_H_

namespace config_keys {

// The sections of the INI file, in load order.
inline constexpr wchar_t kScanSection[] = L"scan";
inline constexpr wchar_t kUpdateSection[] = L"update";
inline constexpr wchar_t kHandleSection[] = L"handle";
inline constexpr wchar_t kDebugSection[] = L"debug";
inline constexpr wchar_t kIdentitySection[] = L"identity";

enum class KeyType { kInt, kText };

// The registered keys, in registration order (the load order and so the order of the log
// lines of a load): constant, key text, section, type, default. Text keys default to the
// empty text. A list macro, so that adding a key is one line that makes both its constant
// and its row of kRegisteredKeys.
#define JZ_REGISTERED_CONFIG_KEYS(KEY)                                                      \
  KEY(kUseYak, L"use_yak", kScanSection, kInt, 1)                                           \
  KEY(kUseYakMpe, L"use_yak_mpe", kScanSection, kInt, 1)                                    \
  KEY(kUseYakPua, L"use_yak_pua", kScanSection, kInt, 1)                                    \
  KEY(kUseYakHeuristic, L"use_yak_heuristic", kScanSection, kInt, 1)                        \
  KEY(kUseYakSildLoading, L"use_yak_sildloading", kScanSection, kInt, 1)                    \
  KEY(kUseCloudQuery, L"usecloudquery", kScanSection, kInt, 1)                              \
  KEY(kScanLevel, L"scan_level", kScanSection, kInt, 100)                                   \
  KEY(kMaxPdfSize, L"max_pdf_size", kScanSection, kInt, 10)                                 \
  KEY(kWorkerThread, L"workerthread", kScanSection, kInt, 4)                                \
  KEY(kMaxScanTaskLimit, L"max_scantasklimit", kScanSection, kInt, 0)                       \
  KEY(kMaxBatchQueryLimit, L"max_batchquery_limit", kScanSection, kInt, 15)                 \
  KEY(kNeedCalcHash, L"need_calchash", kScanSection, kInt, 1)                               \
  KEY(kPrivateCloudQueryAddr, L"private_cloudquery_addr", kScanSection, kText, 0)           \
  KEY(kCheckCqOnlineInterval, L"check_cqonline_interval", kScanSection, kInt, 20)           \
  KEY(kCheckCqOnlineCount, L"check_cqonline_count", kScanSection, kInt, 3)                  \
  KEY(kGetPackageLevels, L"get_package_levels", kScanSection, kInt, 0)                      \
  KEY(kPackageFoundVirusContinue, L"package_found_virus_continue", kScanSection, kInt, 0)   \
  KEY(kPackageScanWithHandle, L"package_scan_with_handle", kScanSection, kInt, 0)           \
  KEY(kRecognizeThreatVirus, L"recognize_threat_virus", kScanSection, kInt, 0)              \
  KEY(kUseProcessVmReadv, L"use_process_vm_readv", kScanSection, kInt, 1)                   \
  KEY(kPackExtractMaxFileSize, L"pack_extract_maxfilesize", kScanSection, kInt, 0)          \
  KEY(kFirstAutoUpdateTimeLimit, L"first_autoupdate_time_limit", kUpdateSection, kInt, 600) \
  KEY(kAutoUpdateInterval, L"autoupdate_interval", kUpdateSection, kInt, 1800)              \
  KEY(kSdkIsPublicUpdate, L"sdk_is_public_update", kUpdateSection, kInt, 1)                 \
  KEY(kSdkUpdateSelf, L"sdk_update_self", kUpdateSection, kInt, 1)                          \
  KEY(kSdkPrivateUpdate, L"sdk_private_update", kUpdateSection, kText, 0)                   \
  KEY(kHandlerThread, L"handlerthread", kHandleSection, kInt, 4)                            \
  KEY(kMaxHandleTaskLimit, L"max_handletasklimit", kHandleSection, kInt, 0)                 \
  KEY(kSdkOnlyRepair, L"sdk_only_repair", kHandleSection, kInt, 0)                          \
  KEY(kUpdateTestMode, L"update_test_mode", kDebugSection, kInt, 0)                         \
  KEY(kIdentityA, L"identity_a", kIdentitySection, kText, 0)                                \
  KEY(kIdentityB, L"identity_b", kIdentitySection, kText, 0)                                \
  KEY(kAssetId, L"asset_id", kIdentitySection, kText, 0)                                    \
  KEY(kAssetOid, L"asset_oid", kIdentitySection, kText, 0)

#define JZ_CONFIG_KEY_NAME(constant, text, section, type, default_value) \
  inline constexpr wchar_t constant[] = text;
JZ_REGISTERED_CONFIG_KEYS(JZ_CONFIG_KEY_NAME)
#undef JZ_CONFIG_KEY_NAME

// One row of the table.
struct RegisteredKey {
  const wchar_t* name;
  const wchar_t* section;
  KeyType type;
  int default_value;  // integer keys only
};

#define JZ_CONFIG_KEY_ROW(constant, text, section, type, default_value) \
  {constant, section, KeyType::type, default_value},
inline constexpr RegisteredKey kRegisteredKeys[] = {JZ_REGISTERED_CONFIG_KEYS(JZ_CONFIG_KEY_ROW)};
#undef JZ_CONFIG_KEY_ROW
#undef JZ_REGISTERED_CONFIG_KEYS

// Keys the settings facade has getters for but the store never registers, so their getters
// always answer false.
inline constexpr wchar_t kScanFiles[] = L"scan_files";
inline constexpr wchar_t kMaxUnpackedFileSize[] = L"max_unpakedfilesize";
inline constexpr wchar_t kMaxBatchQueryThread[] = L"max_batchquery_thread";
inline constexpr wchar_t kSdkMainUpdateChannel[] = L"sdk_main_update_channal";
inline constexpr wchar_t kSdkEngineUpdateChannel[] = L"sdk_engine_update_channal";
inline constexpr wchar_t kSdkAsPrivateServer[] = L"sdk_as_private_server";

}  // namespace config_keys

#endif  // BASE_CONFIG_CONFIG_KEYS_H_
