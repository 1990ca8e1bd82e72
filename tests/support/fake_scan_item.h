// A scan item that answers nothing, for tests of objects that only hold an item.
#ifndef TESTS_SUPPORT_FAKE_SCAN_ITEM_H_
#define TESTS_SUPPORT_FAKE_SCAN_ITEM_H_

#include "base/nrx_object_impl.h"
#include "jz_scan_item.h"

namespace testing_support {

// Every operation answers -1 (or null, or 0); *destroyed becomes true when the last
// reference goes.
class CFakeScanItem : public Base::CNrxInterfaceImpl<CFakeScanItem, IJZScanItem,
                                                     Base::default_object_creator<CFakeScanItem>> {
 public:
  explicit CFakeScanItem(bool* destroyed) : destroyed_(destroyed) {}
  ~CFakeScanItem() override { *destroyed_ = true; }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Base::AnswerInterface(this, static_cast<IJZScanItem*>(this), iid, out,
                                 {&IID_IJZScanItem, &IID_ISmartUnknown});
  }

  HRESULT GetName(wchar_t*, uint32_t*) override { return -1; }
  HRESULT Reserved1() override { return -1; }
  HRESULT Reserved2() override { return -1; }
  HRESULT GetBasicInfo(IASBundle**) override { return -1; }
  HRESULT Reserved3() override { return -1; }
  HRESULT Reserved4() override { return -1; }
  HRESULT GetScanResult(IASBundle**) override { return -1; }
  HRESULT GetScannerResult(int32_t, IASBundle**) override { return -1; }
  uint32_t GetScannerCount() override { return 0; }
  HRESULT Reserved5() override { return -1; }
  void* GetUserData() override { return nullptr; }
  HRESULT SetUserData(void*) override { return -1; }
  void* Reserved6() override { return nullptr; }
  HRESULT Reserved7() override { return -1; }
  void* Reserved8() override { return nullptr; }
  HRESULT SetName(const wchar_t*, uint32_t) override { return -1; }
  HRESULT Reserved9() override { return -1; }
  HRESULT GetContent(IJzFileContent**) override { return -1; }
  HRESULT SetContent(IJzFileContent*) override { return -1; }
  uint32_t GetFlags() override { return 0; }
  HRESULT SetFlags(uint32_t) override { return -1; }
  HRESULT SetExtraInfo(IASBundle*) override { return -1; }
  HRESULT Reserved10() override { return -1; }
  HRESULT SetBasicInfo(IASBundle*) override { return -1; }
  HRESULT Reserved11() override { return -1; }
  HRESULT SetScanResult(IASBundle*) override { return -1; }
  HRESULT AddScannerResult(int32_t, IASBundle*) override { return -1; }
  HRESULT SetSubstreamHandleResult(IASBundle*) override { return -1; }

 private:
  bool* destroyed_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_FAKE_SCAN_ITEM_H_
