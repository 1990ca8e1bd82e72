// A scan item for tests of objects that hold or read an item, and of engines that report
// into one.
#ifndef TESTS_SUPPORT_FAKE_SCAN_ITEM_H_
#define TESTS_SUPPORT_FAKE_SCAN_ITEM_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "base/bags/common_bundle.h"
#include "base/object/nrx_object_impl.h"
#include "base/object/nrx_smart_ptr.h"
#include "jz_scan_item.h"

namespace testing_support {

// An item that answers its content and basic information when it was given them, and -1
// (or null, or 0) for everything else. Once asked to record, it answers the engine ids 1
// and 2 and keeps every report and the merged scan result, copied into the library's bags
// as the real item copies them. *destroyed, when given, becomes true when the last
// reference goes.
class CFakeScanItem : public Base::CNrxInterfaceImpl<CFakeScanItem, IJZScanItem,
                                                     Base::default_object_creator<CFakeScanItem>> {
 public:
  // One report an engine made through AddScannerResult: a copy of its bundle.
  struct Report {
    int32_t engine_id;
    _nrx_smart_ptr_t<IASBundle> bag;
  };

  explicit CFakeScanItem(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  CFakeScanItem(_nrx_smart_ptr_t<IJzFileContent> content, _nrx_smart_ptr_t<IASBundle> basic,
                bool* destroyed = nullptr)
      : content_(std::move(content)), basic_(std::move(basic)), destroyed_(destroyed) {}
  ~CFakeScanItem() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }

  // From now on the item takes the reports and the scan result engines give it.
  void Record() { recording_ = true; }
  const std::vector<Report>& reports() const { return reports_; }
  IASBundle* scan_result() const { return scan_result_.Get(); }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Base::AnswerInterface(this, static_cast<IJZScanItem*>(this), iid, out,
                                 {&IID_IJZScanItem, &IID_ISmartUnknown});
  }

  HRESULT GetName(wchar_t*, uint32_t*) override { return -1; }
  HRESULT Reserved1() override { return -1; }
  HRESULT Reserved2() override { return -1; }
  HRESULT GetBasicInfo(IASBundle** out) override { return Give(basic_, out); }
  HRESULT Reserved3() override { return -1; }
  HRESULT Reserved4() override { return -1; }
  HRESULT GetScanResult(IASBundle** out) override { return Give(scan_result_, out); }
  HRESULT GetScannerResult(int32_t engine_id, IASBundle** out) override {
    for (auto report = reports_.rbegin(); report != reports_.rend(); ++report) {
      if (report->engine_id == engine_id) return Give(report->bag, out);
    }
    return -1;
  }
  uint32_t GetScannerCount() override { return recording_ ? 2 : 0; }
  HRESULT Reserved5() override { return -1; }
  void* GetUserData() override { return nullptr; }
  HRESULT SetUserData(void*) override { return -1; }
  void* Reserved6() override { return nullptr; }
  HRESULT Reserved7() override { return -1; }
  void* Reserved8() override { return nullptr; }
  HRESULT SetName(const wchar_t*, uint32_t) override { return -1; }
  HRESULT Reserved9() override { return -1; }
  HRESULT GetContent(IJzFileContent** out) override { return Give(content_, out); }
  HRESULT SetContent(IJzFileContent*) override { return -1; }
  uint32_t GetFlags() override { return 0; }
  HRESULT SetFlags(uint32_t) override { return -1; }
  HRESULT SetExtraInfo(IASBundle*) override { return -1; }
  HRESULT Reserved10() override { return -1; }
  HRESULT SetBasicInfo(IASBundle*) override { return -1; }
  HRESULT Reserved11() override { return -1; }
  HRESULT SetScanResult(IASBundle* source) override {
    if (!recording_) return -1;
    if (source == nullptr) return NRX_E_INVALIDARG;
    scan_result_ = Copy(source);
    return scan_result_ ? NRX_S_OK : NRX_E_OUTOFMEMORY;
  }
  // Answers -1 even when it keeps the report.
  HRESULT AddScannerResult(int32_t engine_id, IASBundle* source) override {
    if (!recording_) return -1;
    if (source == nullptr) return NRX_E_INVALIDARG;
    reports_.push_back({engine_id, Copy(source)});
    return -1;
  }
  // Keeps a copy of each member's handling answer while recording.
  HRESULT SetSubstreamHandleResult(IASBundle* source) override {
    if (!recording_ || source == nullptr) return -1;
    member_answers_.push_back(Copy(source));
    return NRX_S_OK;
  }
  const std::vector<_nrx_smart_ptr_t<IASBundle>>& member_answers() const { return member_answers_; }

 private:
  // Hands out a reference to `held`; -1 when the item holds none.
  template <class I>
  static HRESULT Give(const _nrx_smart_ptr_t<I>& held, I** out) {
    if (out == nullptr) return NRX_E_INVALIDARG;
    if (!held) return -1;
    held.AddRef();
    *out = held.Get();
    return NRX_S_OK;
  }
  // A copy of `source` in a bag of the library; null when none can be made.
  static _nrx_smart_ptr_t<IASBundle> Copy(IASBundle* source) {
    _nrx_smart_ptr_t<IASBundle> copy = MakeASBundle();
    if (copy && source != nullptr) source->CopyTo(copy.Get());
    return copy;
  }

  _nrx_smart_ptr_t<IJzFileContent> content_;
  _nrx_smart_ptr_t<IASBundle> basic_;
  _nrx_smart_ptr_t<IASBundle> scan_result_;
  std::vector<Report> reports_;
  std::vector<_nrx_smart_ptr_t<IASBundle>> member_answers_;
  bool recording_ = false;
  bool* destroyed_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_FAKE_SCAN_ITEM_H_
