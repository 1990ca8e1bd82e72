#include "item_reports.h"

#include <memory>
#include <vector>

#include "jz_item_keys.h"
#include "result_bag.h"

namespace engines {

namespace {

// The keys of the bundles that travel on items, shared with the library.
using namespace item_keys;

struct ReleaseBag {
  void operator()(IASBundle* bag) const { bag->Release(); }
};
using BagPtr = std::unique_ptr<ResultBag, ReleaseBag>;

// A bundle of a detection; null when none can be made.
BagPtr DetectionBag(uint32_t engine_id, const std::wstring& virus_name, int32_t threat) {
  BagPtr bag(ResultBag::Create());
  if (bag == nullptr) return nullptr;
  bag->SetWString(kVirusName, virus_name.c_str());
  bag->SetInt32(kRiskOrder, 1);
  bag->SetInt32(kRiskClass, 1);
  bag->SetInt32(kScannerId, static_cast<int32_t>(engine_id));
  bag->SetInt32(kThreatVirus, threat);
  return bag;
}

}  // namespace

HRESULT ReportItemDetection(IJZScanItem* item, uint32_t engine_id, const std::wstring& virus_name,
                            int32_t threat, int64_t file_size) {
  BagPtr bag = DetectionBag(engine_id, virus_name, threat);
  if (bag == nullptr) return NRX_E_OUTOFMEMORY;
  // The merged result does not carry the size: it is the engine's own note.
  HRESULT merged = item->SetScanResult(bag.get());
  if (file_size >= 0) bag->SetInt64(kStandinFileSize, file_size);
  // The item answers -1 whether or not it kept the report.
  item->AddScannerResult(static_cast<int32_t>(engine_id), bag.get());
  return merged;
}

HRESULT ReportMemberDetection(IJZScanItem* item, uint32_t engine_id, const std::wstring& member,
                              const std::wstring& virus_name) {
  BagPtr bag = DetectionBag(engine_id, virus_name, 0);
  if (bag == nullptr) return NRX_E_OUTOFMEMORY;
  bag->SetInt32(kIsSubstreamVirus, 1);
  bag->SetWString(kFileName, member.c_str());
  item->AddScannerResult(static_cast<int32_t>(engine_id), bag.get());
  return NRX_S_OK;
}

std::wstring ReadBasicText(IJZScanItem* item, const char* key) {
  IASBundle* basic = nullptr;
  if (item->GetBasicInfo(&basic) != NRX_S_OK || basic == nullptr) return {};
  std::unique_ptr<IASBundle, ReleaseBag> held(basic);
  uint32_t bytes = 0;
  if (basic->GetWString(key, nullptr, &bytes) != NRX_S_BUFFER_TOO_SMALL || bytes == 0) return {};
  std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (basic->GetWString(key, text.data(), &bytes) != NRX_S_OK) return {};
  return text.data();
}

}  // namespace engines
