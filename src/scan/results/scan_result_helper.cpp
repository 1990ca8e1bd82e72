#include "scan/results/scan_result_helper.h"

#include <memory>
#include <vector>

#include "api/result/jz_sub_result_impl.h"
#include "base/bags/bundle_accessors.h"
#include "base/bags/common_bundle.h"
#include "base/config/conf_helper.h"
#include "base/loader/module_object.h"
#include "base/object/nrx_smart_ptr.h"
#include "base/object/single_instance.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"
#include "nrx_base.h"
#include "scan/items/scan_failure_mark.h"
#include "scan/items/scan_item.h"
#include "scan/results/handle_result_helper.h"

namespace {

using Bag = _nrx_smart_ptr_t<IASBundle>;

constexpr int32_t kCloudEngineId = 1;
constexpr int32_t kLocalEngineId = 2;
constexpr int32_t kArchiveClass = 1;  // "file_class_sdk" of an archive
constexpr char kUnknownMainName[] = "unknown";
constexpr wchar_t kVirusClassFileId[] = L"file.VirusClass.xml";
constexpr wchar_t kClassLanguage[] = L"en-us";

constexpr char kPropFileType[] = "jz_file_type";
constexpr char kPropPackageWithPass[] = "jz_package_with_pass";
constexpr char kPropPackageLevels[] = "jz_package_levels";
constexpr char kPropThreatVirus[] = "jz_threat_virus";
constexpr char kPropProcessId[] = "jz_p_pid";
constexpr char kPropModuleName[] = "jz_p_mname";

// Gives a result under construction back when a later step cannot be completed.
struct ReleaseResult {
  void operator()(JzResultImpl* result) const { result->Release(); }
};
using ResultHolder = std::unique_ptr<JzResultImpl, ReleaseResult>;

Bag BasicInfoOf(IJZScanItem* item) {
  Bag bag;
  if (item != nullptr) item->GetBasicInfo(bag.ReleaseAndGetAddressOf());
  return bag;
}

Bag MergedResultOf(IJZScanItem* item) {
  Bag bag;
  if (item != nullptr) item->GetScanResult(bag.ReleaseAndGetAddressOf());
  return bag;
}

// The latest result engine `id` left on the item; null when it left none.
Bag EngineResultOf(IJZScanItem* item, int32_t id) {
  Bag bag;
  if (item != nullptr) item->GetScannerResult(id, bag.ReleaseAndGetAddressOf());
  return bag;
}

// The wide text under `key` as UTF-8; empty when absent.
std::string Utf8Of(IASBundle* bag, const char* key) {
  return WToUtf8(GetBundleWString(bag, key, L"").c_str());
}

// The item's path in the path form: the bytes of the name the host gave, UTF-8 or not.
std::string PathOf(IASBundle* basic) {
  return WidePathToUtf8(GetBundleWString(basic, item_keys::kFilePath, L"").c_str());
}

// Integers are stored as their raw bytes in host byte order.
template <class Int>
void SetIntProperty(JzResultImpl* result, const char* name, Int value) {
  result->SetProperty(name, reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

CScanResultHelper::CScanResultHelper() { LoadVirusClass(); }

void CScanResultHelper::LoadVirusClass() {
  table_loaded_ = false;
  try {
    // Without the module, its path for the file or a bundle the helper works without
    // classes: every main name is "unknown".
    NrxBase::CModuleObject module(NRX_MODULE_BASE);
    if (!module.IsValid()) return;
    _nrx_smart_ptr_t<INrxModuleConfig> config;
    if (NrxFailed(static_cast<uint32_t>(module.CreateInstance(config))) || !config) return;
    const wchar_t* path = config->GetFilePath(kVirusClassFileId);
    if (path == nullptr) return;
    Bag options = MakeASBundle();
    if (!options) return;
    options->SetWString(VirusClass::kConfigFilePath, path);
    table_loaded_ = !NrxFailed(static_cast<uint32_t>(virus_classes_.Load(options.Get())));
    // Whatever the load answered: the table's own default language holds only until here.
    virus_classes_.SetLanguage(kClassLanguage);
  } catch (...) {
    table_loaded_ = false;
  }
}

bool CScanResultHelper::IsDetected(IJZScanItem* item) const {
  const Bag merged = MergedResultOf(item);
  return merged && GetBundleInt32(merged.Get(), item_keys::kRiskOrder, 0) != 0;
}

JzResultImpl* CScanResultHelper::MakeScanResult(IJZScanItem* item, bool last_step) const {
  try {
    // Reports or attributes lost for want of memory leave no verdict to trust, a detection
    // included: it may lack its name or risk.
    if (ScanFailureStatus(item) == JZ_STATUS_OUT_OF_MEMORY) {
      return MakeCleanResult(item, JZ_STATUS_OUT_OF_MEMORY);
    }
    if (IsDetected(item)) {
      // On the last step an item that only the cloud engine detected takes that
      // engine's own verdict.
      const bool use_cloud_result = last_step && !EngineResultOf(item, kLocalEngineId) &&
                                    EngineResultOf(item, kCloudEngineId);
      return MakeDetectedResult(item, use_cloud_result);
    }
    // An item that no engine could scan is not reported as safe.
    return MakeCleanResult(item, ScanFailureStatus(item));
  } catch (...) {
    return nullptr;
  }
}

JzResultImpl* CScanResultHelper::MakeDetectedResult(IJZScanItem* item,
                                                    bool use_cloud_result) const {
  const Bag basic = BasicInfoOf(item);
  const Bag local = EngineResultOf(item, kLocalEngineId);
  const Bag source = use_cloud_result ? EngineResultOf(item, kCloudEngineId) : MergedResultOf(item);
  const std::string path = PathOf(basic.Get());
  const std::string virus_name = Utf8Of(source.Get(), item_keys::kVirusName);
  const int32_t risk = GetBundleInt32(source.Get(), item_keys::kRiskClass, 0);
  const std::string main_name = MainNameOf(source.Get());

  // A verdict without a risk class is not a detection, but the result still carries
  // everything else the engines reported.
  ResultHolder result(risk != 0
                          ? CreateJzResult(path, true, JZ_STATUS_SUCCESS, virus_name, main_name)
                          : CreateJzResult(path, false, JZ_STATUS_SUCCESS, "", ""));
  if (!result) return nullptr;
  CopyHashes(item, result.get());
  result->SetScannerId(
      static_cast<unsigned>(GetBundleInt32(source.Get(), item_keys::kScannerId, 0)));
  result->SetScanItem(item);

  const int32_t file_class = GetBundleInt32(basic.Get(), item_keys::kFileClassSdk, 0);
  int32_t threat = GetBundleInt32(source.Get(), item_keys::kThreatVirus, 0);
  SetIntProperty(result.get(), kPropFileType,
                 GetBundleInt32(basic.Get(), item_keys::kFileType, -1));
  if (GetBundleInt32(basic.Get(), item_keys::kSdkIsProcessStream, 0) == 1)
    CopyProcessInfo(result.get(), basic.Get(), true);
  // The local engine's own result decides the threat flag whenever it left one.
  if (local) threat = GetBundleInt32(local.Get(), item_keys::kThreatVirus, 0);
  SetIntProperty(result.get(), kPropPackageWithPass,
                 GetBundleInt32(local.Get(), item_keys::kIsPackWithPass, 0));
  SetIntProperty(result.get(), kPropPackageLevels,
                 GetBundleInt32(local.Get(), item_keys::kPackLevels, 0));
  SetIntProperty(result.get(), kPropThreatVirus, threat);

  if (file_class == kArchiveClass) AddMemberResults(item, result.get());
  return result.release();
}

void CScanResultHelper::AddMemberResults(IJZScanItem* item, JzResultImpl* result) const {
  const CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
  if (settings == nullptr || !settings->IsPackageFoundVirusContinue()) return;
  std::vector<Bag> members;
  static_cast<CJzScanItem*>(item)->GetSubstreamResults(kLocalEngineId, members);
  for (const Bag& member : members) {
    try {
      JzSubResultImpl* sub_result =
          CreateJzSubResult(Utf8Of(member.Get(), item_keys::kFileName),
                            Utf8Of(member.Get(), item_keys::kVirusName), MainNameOf(member.Get()));
      if (sub_result == nullptr) continue;  // no room for this member: it is left out
      sub_result->SetHandleRet(GetBundleInt32(member.Get(), item_keys::kSubstreamHandleRet, 1));
      CHandleResultHelper::AddSubResult(result, sub_result);
    } catch (...) {
      // A member whose texts cannot be copied is left out like one without room.
    }
  }
}

JzResultImpl* CScanResultHelper::MakeCleanResult(IJZScanItem* item, int64_t code) const {
  try {
    const Bag basic = BasicInfoOf(item);
    ResultHolder result(CreateJzResult(PathOf(basic.Get()), false, code, "", ""));
    if (!result) return nullptr;
    CopyHashes(item, result.get());
    const Bag local = EngineResultOf(item, kLocalEngineId);
    SetIntProperty(result.get(), kPropFileType,
                   GetBundleInt32(basic.Get(), item_keys::kFileType, -1));
    SetIntProperty(result.get(), kPropPackageWithPass,
                   GetBundleInt32(local.Get(), item_keys::kIsPackWithPass, 0));
    SetIntProperty(result.get(), kPropPackageLevels,
                   GetBundleInt32(local.Get(), item_keys::kPackLevels, 0));
    if (GetBundleInt32(basic.Get(), item_keys::kSdkIsProcessStream, 0) == 1)
      CopyProcessInfo(result.get(), basic.Get(), false);
    return result.release();
  } catch (...) {
    return nullptr;
  }
}

JzResultImpl* CScanResultHelper::MakeErrorResult(const char* path, int64_t code) const {
  try {
    const std::string text = path != nullptr ? path : "";
    JzResultImpl* result = CreateJzResult(text, false, code, "", "");
    // An error result needs nothing of the pool after its own block, so the heap can
    // stand in for a full pool and the request still gets its answer.
    return result != nullptr ? result : CreateJzResultOnHeap(text, false, code, "", "");
  } catch (...) {
    return nullptr;
  }
}

void CScanResultHelper::CopyHashes(IJZScanItem* item, JzResultImpl* result) {
  if (result == nullptr) return;
  const Bag basic = BasicInfoOf(item);
  result->SetFileHash(Utf8Of(basic.Get(), item_keys::kFileMd5),
                      Utf8Of(basic.Get(), item_keys::kFileSha1));
}

void CScanResultHelper::CopyProcessInfo(JzResultImpl* result, IASBundle* basic,
                                        bool with_module_name) {
  SetIntProperty(result, kPropProcessId, GetBundleInt64(basic, item_keys::kSdkBasicPid, -1));
  if (!with_module_name) return;
  const std::string module_name = Utf8Of(basic, item_keys::kSdkBasicModuleName);
  // The name is stored without a terminator; an empty one is not stored at all.
  if (!module_name.empty())
    result->SetProperty(kPropModuleName, module_name.data(), static_cast<int>(module_name.size()));
}

std::string CScanResultHelper::MainNameOf(IASBundle* report) const {
  if (!table_loaded_) return kUnknownMainName;
  const Bag classified = MakeASBundle();
  if (!classified) return kUnknownMainName;
  // Only the main name is taken; a classification that finds no class writes none.
  virus_classes_.Classify(report, classified.Get(), nullptr);
  std::wstring main_name;
  if (!ReadBundleWString(classified.Get(), VirusClass::kVirusMainName, main_name))
    return kUnknownMainName;
  return WToUtf8(main_name.c_str());
}
