#include "scan/results/handle_result_helper.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "api/result/error_code_string.h"
#include "base/bags/bundle_accessors.h"
#include "base/bags/common_helpers.h"
#include "base/config/conf_helper.h"
#include "base/logging/logger.h"
#include "base/object/single_instance.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"
#include "scan/items/scan_item.h"
#include "scan/results/scan_result_helper.h"

namespace {

constexpr int32_t kLocalEngineId = 2;
constexpr int32_t kArchiveClass = 1;

using Bag = _nrx_smart_ptr_t<IASBundle>;

// Releases a result under construction on every way out but the one that hands it over.
struct ReleaseResult {
  void operator()(JzResultImpl* result) const { result->Release(); }
};
using ResultHolder = std::unique_ptr<JzResultImpl, ReleaseResult>;

bool PackageContinue() {
  const CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
  return settings != nullptr && settings->IsPackageFoundVirusContinue();
}

// One sub-result per member report of the local engine; a member that cannot be made is
// left out.
void AddMemberHandleResults(IJZScanItem* item, JzResultImpl* result) {
  std::vector<Bag> members;
  static_cast<CJzScanItem*>(item)->GetSubstreamResults(kLocalEngineId, members);
  for (const Bag& member : members) {
    try {
      std::string name = WToUtf8(GetBundleWString(member.Get(), item_keys::kFileName, L"").c_str());
      JzSubResultImpl* sub_result = CreateJzSubResult(name, "", "");
      if (sub_result == nullptr) continue;
      sub_result->SetHandleRet(GetBundleInt32(member.Get(), item_keys::kSubstreamHandleRet, 1));
      CHandleResultHelper::AddSubResult(result, sub_result);
    } catch (...) {
      // A name that cannot be copied leaves its member out like one without room.
    }
  }
}

}  // namespace

void CHandleResultHelper::AddSubResult(JzResultImpl* result, JzSubResultImpl* sub_result) noexcept {
  if (sub_result == nullptr) return;
  if (result != nullptr) {
    try {
      result->SubResults().push_back(sub_result);
      return;
    } catch (...) {
      // No room in the list: the member is dropped below rather than leaked.
    }
  }
  sub_result->Release();
}

JzResultImpl* CHandleResultHelper::MakeErrorResult(const char* path, long code) noexcept {
  // The scan results' error form, whose heap fallback still answers a request when the
  // pool is full.
  CScanResultHelper* scan_results = Base::single_instance<CScanResultHelper>::instance();
  if (scan_results != nullptr) return scan_results->MakeErrorResult(path, code);
  return MakeHeapErrorResult(path, code);
}

JzResultImpl* CHandleResultHelper::MakeHeapErrorResult(const char* path, long code) noexcept {
  try {
    return CreateJzResultOnHeap(path != nullptr ? path : "", false, code, "", "");
  } catch (...) {
    return nullptr;
  }
}

JzResultImpl* CHandleResultHelper::MakeHandleResult(IJZScanItem* item) noexcept {
  if (item == nullptr) return nullptr;
  try {
    Bag engine_result;
    item->GetScannerResult(kLocalEngineId, engine_result.ReleaseAndGetAddressOf());
    ResultHolder result(
        CreateJzResult(GetScanItemFilePathUtf8(item), static_cast<bool>(engine_result), 0, "", ""));
    if (!result) return nullptr;
    result->SetScannerId(kLocalEngineId);
    Bag basic;
    item->GetBasicInfo(basic.ReleaseAndGetAddressOf());
    const int32_t file_class = GetBundleInt32(basic.Get(), item_keys::kFileClassSdk, 0);
    result->SetHandleStatus(GetHandleRet(item) == 1 ? JZ_STATUS_HANDLE_SUCCESS
                                                    : JZ_STATUS_HANDLE_FAILED);
    if (file_class == kArchiveClass && PackageContinue()) {
      AddMemberHandleResults(item, result.get());
    }
    return result.release();
  } catch (...) {
    return nullptr;
  }
}

void CHandleResultHelper::LogResult(IJzResult* result) noexcept {
  if (result == nullptr) return;
  try {
    std::string line;
    if (result->IsSuccess()) {
      line = std::string("File[") + result->GetFilePath() + "] HandleRet[" +
             std::to_string(result->GetHandleStatus()) + "]";
    } else {
      const long code = result->GetErrorCode();
      char hex[17] = {};
      std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(code));
      line = std::string("errcode[0x") + hex + "],msg[" + ErrorCodeToString(code) + "]";
    }
    // The path holds the bytes of the file's name, which need not be UTF-8.
    CLogStream<LOG_INFO>() << Utf8PathToWide(line.c_str()) + L"\n";
  } catch (...) {
    // A line that cannot be composed is not written; logging never fails a handling.
  }
}

int32_t CHandleResultHelper::GetHandleRet(IJZScanItem* item) {
  return item != nullptr ? static_cast<CJzScanItem*>(item)->GetHandleRet() : 0;
}
