/*
 * Carries one item through its scan: content, name, flags, attribute bags and a list of engine ids
 * with a cursor on the engine whose turn it is. The bag setters copy entries into bags the item
 * owns, while the getters hand out the held object itself. A report is filed under its engine's
 * id, so SetScannerList must come first. Member reports of the local engine are also filed by file
 * name, where the handling outcome is written later. A bag that cannot be stored marks the item as
 * failed.
 */
#include "scan/items/scan_item.h"

#include <cwchar>
#include <new>

#include "base/bags/bundle_accessors.h"
#include "base/bags/bundle_copy.h"
#include "base/bags/common_bundle.h"
#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"
#include "jz_item_keys.h"
#include "jzsdk/jzsdk.h"

namespace {

// "Nothing there": the item's answer where the interface has nothing to give.
constexpr HRESULT kNothing = -1;
// Counted in characters without the terminating NUL: 64 is accepted, 65 refused.
constexpr uint32_t kMaxNameLength = 64;
// Only the local engine reports the members of containers.
constexpr int32_t kLocalEngineId = 2;

// Hands a held interface out with one more reference.
template <class I>
HRESULT HandOut(const _nrx_smart_ptr_t<I>& held, I** out) {
  // Both refusals leave *out untouched, so the caller must check the code before using the
  // pointer.
  if (out == nullptr) return NRX_E_INVALIDARG;
  if (!held) return kNothing;
  // This reference belongs to the caller, who has to release it.
  held.AddRef();
  *out = held.Get();
  return NRX_S_OK;
}

// Exceptions from the settings end here, so AddScannerResult need not handle them.
bool KeepsContainerMembers() {
  try {
    const CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
    return settings != nullptr && settings->IsPackageFoundVirusContinue();
  } catch (...) {
    return false;  // the settings cannot be had: no member is recorded
  }
}

}  // namespace

HRESULT CJzScanItem::CreateInstance(IJZScanItem** out) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  // Holds the creation reference and drops it on return; the caller keeps the one QueryInterface
  // took, and a failed query leaves no item behind.
  _nrx_smart_ptr_t<ISmartUnknown> unknown;
  HRESULT code = CreateInstance(unknown.ReleaseAndGetAddressOf());
  if (NrxFailed(static_cast<uint32_t>(code))) return code;
  return unknown->QueryInterface(IID_IJZScanItem, reinterpret_cast<void**>(out));
}

HRESULT CJzScanItem::QueryInterface(const IID& iid, void** out) {
  return Base::AnswerInterface(this, static_cast<IJZScanItem*>(this), iid, out,
                               {&IID_IJZScanItem, &IID_ISmartUnknown});
}

// Capacity counts characters and needs room for the NUL. For "abc", a capacity of 3 is refused and
// set to 4, the size to retry with; a capacity of 4 succeeds and is set to 3, the length without
// the NUL.
HRESULT CJzScanItem::GetName(wchar_t* buffer, uint32_t* capacity) {
  if (buffer == nullptr || capacity == nullptr) return NRX_E_INVALIDARG;
  if (name_.empty()) return kNothing;
  const auto length = static_cast<uint32_t>(name_.size());
  if (length >= *capacity) {
    *capacity = length + 1;
    return NRX_E_OUTOFMEMORY;
  }
  std::wmemcpy(buffer, name_.c_str(), length + 1);
  *capacity = length;
  return NRX_S_OK;
}

// Reserved entries keep their fixed answers for the engines that call them.
HRESULT CJzScanItem::Reserved1() { return kNothing; }
HRESULT CJzScanItem::Reserved2() { return kNothing; }
HRESULT CJzScanItem::Reserved3() { return kNothing; }
HRESULT CJzScanItem::Reserved4() { return kNothing; }
HRESULT CJzScanItem::Reserved5() { return kNothing; }
void* CJzScanItem::Reserved6() { return nullptr; }
HRESULT CJzScanItem::Reserved7() { return kNothing; }
void* CJzScanItem::Reserved8() { return nullptr; }
HRESULT CJzScanItem::Reserved9() { return kNothing; }
HRESULT CJzScanItem::Reserved10() { return kNothing; }
HRESULT CJzScanItem::Reserved11() { return kNothing; }

HRESULT CJzScanItem::GetBasicInfo(IASBundle** out) { return HandOut(basic_info_, out); }

HRESULT CJzScanItem::GetScanResult(IASBundle** out) { return HandOut(scan_result_, out); }

HRESULT CJzScanItem::GetScannerResult(int32_t engine_id, IASBundle** out) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  const _SCANNER_INFO_* entry = FindScanner(engine_id);
  return entry == nullptr ? kNothing : HandOut(entry->result, out);
}

uint32_t CJzScanItem::GetScannerCount() { return static_cast<uint32_t>(scanners_.size()); }

void* CJzScanItem::GetUserData() { return user_data_; }

HRESULT CJzScanItem::SetUserData(void* data) {
  user_data_ = data;
  return NRX_S_OK;
}

HRESULT CJzScanItem::SetName(const wchar_t* name, uint32_t length) {
  // A length above the limit is refused even if a NUL would end the text sooner.
  if (name == nullptr || length == 0 || length > kMaxNameLength) return NRX_E_INVALIDARG;
  try {
    // Never read past the length given, even when the text has no NUL within it.
    const wchar_t* end = std::wmemchr(name, L'\0', length);
    name_.assign(name, end != nullptr ? static_cast<size_t>(end - name) : length);
  } catch (const std::bad_alloc&) {
    return NRX_E_OUTOFMEMORY;
  }
  return NRX_S_OK;
}

HRESULT CJzScanItem::GetContent(IJzFileContent** out) { return HandOut(content_, out); }

// Null is accepted and leaves the item without content, which GetContent answers with kNothing.
HRESULT CJzScanItem::SetContent(IJzFileContent* content) {
  content_ = content;
  return NRX_S_OK;
}

uint32_t CJzScanItem::GetFlags() { return flags_; }

HRESULT CJzScanItem::SetFlags(uint32_t flags) {
  flags_ = flags;
  return NRX_S_OK;
}

// Creates the target bag on first use, so a getter finds nothing until its setter has run. Without
// `replace` the bag is not emptied first, which lets several calls add to the same information.
HRESULT CJzScanItem::CopyInto(_nrx_smart_ptr_t<IASBundle>& target, IASBundle* source,
                              bool replace) {
  if (source == nullptr) return NRX_E_INVALIDARG;
  if (!target) {
    HRESULT code = CreateASBundle(target.ReleaseAndGetAddressOf());
    // Whatever code the creation gave, the caller sees NRX_E_OUTOFMEMORY and the item is marked.
    if (NrxFailed(static_cast<uint32_t>(code))) return LostForWantOfMemory();
  }
  // The bag handed back onto itself already is its own copy; emptying it first would
  // lose it.
  if (source == target.Get()) return NRX_S_OK;
  if (replace) target->Clear();
  return CopyBundleEntries(source, target.Get()) ? NRX_S_OK : LostForWantOfMemory();
}

HRESULT CJzScanItem::LostForWantOfMemory() {
  RecordFailure(JZ_STATUS_OUT_OF_MEMORY);
  return NRX_E_OUTOFMEMORY;
}

void CJzScanItem::RecordFailure(int64_t status) {
  int64_t none = 0;
  // Swaps only while the status is still 0, so the first failure wins: a 1 followed by a 4 stays
  // 1, even when two threads report at once.
  failure_status_.compare_exchange_strong(none, status);
}

HRESULT CJzScanItem::SetExtraInfo(IASBundle* source) {
  return CopyInto(extra_info_, source, false);
}

HRESULT CJzScanItem::SetBasicInfo(IASBundle* source) {
  return CopyInto(basic_info_, source, false);
}

HRESULT CJzScanItem::SetScanResult(IASBundle* source) {
  return CopyInto(scan_result_, source, true);
}

// The engine alone sees the answer, which is -1 whether or not the report was kept.
HRESULT CJzScanItem::AddScannerResult(int32_t engine_id, IASBundle* source) {
  if (source == nullptr) return NRX_E_INVALIDARG;
  _SCANNER_INFO_* entry = FindScanner(engine_id);
  // An engine that is not in the list has no place for its report, which is dropped without
  // marking the item.
  if (entry == nullptr) return kNothing;
  const bool member_report = GetBundleInt32(source, item_keys::kIsSubstreamVirus, 0) != 0;
  // Each report gets a new bag, so a later one replaces the entry's result without altering the
  // bags already filed for members.
  _nrx_smart_ptr_t<IASBundle> copy = MakeASBundle();
  // A report that cannot be kept whole is not kept: a verdict without its risk would read
  // as clean.
  if (!copy || !CopyBundleEntries(source, copy.Get())) {
    // The engine cannot tell this case from success; the status on the item is the only trace.
    LostForWantOfMemory();
    return kNothing;
  }
  entry->result = copy;
  // The settings are consulted last, only for a member report of the local engine. The member
  // shares its bag with the entry's result, so a handling outcome written to one shows in the
  // other.
  if (member_report && engine_id == kLocalEngineId && KeepsContainerMembers()) {
    try {
      // A member whose name cannot be read is not recorded. emplace keeps the first
      // report of a name.
      std::wstring file_name;
      if (ReadBundleWString(source, item_keys::kFileName, file_name))
        entry->substreams.emplace(std::move(file_name), copy);
    } catch (const std::bad_alloc&) {
      // The member stays unrecorded; the engine's result is kept.
    }
  }
  return kNothing;
}

HRESULT CJzScanItem::SetSubstreamHandleResult(IASBundle* source) {
  if (source == nullptr) return kNothing;
  try {
    const std::wstring file_name = GetBundleWString(source, item_keys::kFileName, L"");
    // A bundle without the outcome key counts as 1. An unknown member is passed over silently, and
    // the answer is still NRX_S_OK.
    const int32_t ret = GetBundleInt32(source, item_keys::kSubstreamHandleRet, 1);
    SetSubstreamHandleRet(kLocalEngineId, file_name, static_cast<uint32_t>(ret));
  } catch (const std::bad_alloc&) {
    return NRX_E_OUTOFMEMORY;
  }
  return NRX_S_OK;
}

// The new list is built before the swap, so running out of memory keeps the old one. The swap
// discards all earlier reports and members, and leaves the cursor where it is.
void CJzScanItem::SetScannerList(const std::vector<unsigned>& ids) {
  std::vector<_SCANNER_INFO_> list(ids.size());
  for (size_t index = 0; index < ids.size(); ++index)
    list[index].id = static_cast<int32_t>(ids[index]);
  scanners_.swap(list);
}

// Answers 0 once the cursor is past the end, so ask HasMoreScanners first if 0 could be a real id.
int32_t CJzScanItem::CurrentScannerId() const {
  return HasMoreScanners() ? scanners_[cursor_].id : 0;
}

bool CJzScanItem::HasMoreScanners() const { return cursor_ < scanners_.size(); }

// With two engines the first call moves to index 1 and answers true, the second moves to 2 and
// answers false.
bool CJzScanItem::AdvanceScanner() {
  ++cursor_;
  return HasMoreScanners();
}

// Appends to `out` without clearing it, and shares the member bags rather than copying them.
void CJzScanItem::GetSubstreamResults(int32_t id,
                                      std::vector<_nrx_smart_ptr_t<IASBundle>>& out) const {
  const _SCANNER_INFO_* entry = FindScanner(id);
  if (entry == nullptr) return;
  for (const auto& member : entry->substreams) out.push_back(member.second);
}

void CJzScanItem::SetSubstreamHandleRet(int32_t id, const std::wstring& file_name, uint32_t ret) {
  _SCANNER_INFO_* entry = FindScanner(id);
  if (entry == nullptr) return;
  auto member = entry->substreams.find(file_name);
  if (member == entry->substreams.end()) return;
  member->second->SetInt32(item_keys::kSubstreamHandleRet, static_cast<int32_t>(ret));
}

// The first entry with the id wins if the list repeats one. The pointer leads into the vector, so
// it must not be kept across SetScannerList.
CJzScanItem::_SCANNER_INFO_* CJzScanItem::FindScanner(int32_t id) {
  for (_SCANNER_INFO_& entry : scanners_)
    if (entry.id == id) return &entry;
  return nullptr;
}

const CJzScanItem::_SCANNER_INFO_* CJzScanItem::FindScanner(int32_t id) const {
  // Casting const away is sound here because the other overload changes nothing, and the result is
  // const again.
  return const_cast<CJzScanItem*>(this)->FindScanner(id);
}
