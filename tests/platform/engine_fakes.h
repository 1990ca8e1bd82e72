// A scan item and a file content for driving the engines of "module.jzscanengbase"
// directly: the item keeps every report an engine makes, in order.
#ifndef TESTS_PLATFORM_ENGINE_FAKES_H_
#define TESTS_PLATFORM_ENGINE_FAKES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/nrx_object_impl.h"
#include "base/nrx_smart_ptr.h"
#include "jz_scan_item.h"

namespace engine_test {

// A content of one kind: a path, a buffer or a stream. The reserved entries keep their
// fixed answers.
class FakeContent : public Base::CNrxInterfaceImpl<FakeContent, IJzFileContent,
                                                   Base::default_object_creator<FakeContent>> {
 public:
  FakeContent(uint32_t kind, std::wstring path, std::string buffer,
              std::shared_ptr<ITStream> stream)
      : kind_(kind),
        path_(std::move(path)),
        buffer_(std::move(buffer)),
        stream_(std::move(stream)) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Base::AnswerInterface(this, static_cast<IJzFileContent*>(this), iid, out,
                                 {&IID_IJzFileContent, &IID_ISmartUnknown});
  }
  HRESULT SetPath(const wchar_t*) override { return NRX_E_NOTIMPL; }
  uint32_t GetKind() override { return kind_; }
  HRESULT GetStream(ITStream** out) override {
    if (out == nullptr) return NRX_E_INVALIDARG;
    *out = stream_.get();
    if (*out != nullptr) (*out)->AddRef();
    return NRX_S_OK;
  }
  HRESULT ResetStream(void*) override { return NRX_S_OK; }
  HRESULT GetBuffer(const uint8_t** out) override {
    *out = reinterpret_cast<const uint8_t*>(buffer_.data());
    return NRX_S_OK;
  }
  uint32_t GetBufferSize() override { return static_cast<uint32_t>(buffer_.size()); }
  HRESULT Reserved1() override { return NRX_E_NOTIMPL; }
  HRESULT GetPath(const wchar_t** out, bool) override {
    *out = path_.c_str();
    return NRX_S_OK;
  }
  void* Reserved2() override { return nullptr; }

 private:
  uint32_t kind_;
  std::wstring path_;
  std::string buffer_;
  std::shared_ptr<ITStream> stream_;
};

// One report an engine made through AddScannerResult: a copy of its bundle.
struct Report {
  int32_t engine_id;
  _nrx_smart_ptr_t<IASBundle> bag;
};

// An item with a content, basic information and the engine ids 1 and 2. Reports and the
// merged scan result are copied into the library's bags, as the real item copies them.
class FakeScanItem : public Base::CNrxInterfaceImpl<FakeScanItem, IJZScanItem,
                                                    Base::default_object_creator<FakeScanItem>> {
 public:
  FakeScanItem(_nrx_smart_ptr_t<IJzFileContent> content, _nrx_smart_ptr_t<IASBundle> basic)
      : content_(std::move(content)), basic_(std::move(basic)) {}

  HRESULT QueryInterface(const IID& iid, void** out) override;

  HRESULT GetName(wchar_t*, uint32_t*) override { return -1; }
  HRESULT Reserved1() override { return -1; }
  HRESULT Reserved2() override { return -1; }
  HRESULT GetBasicInfo(IASBundle** out) override { return Give(basic_, out); }
  HRESULT Reserved3() override { return -1; }
  HRESULT Reserved4() override { return -1; }
  HRESULT GetScanResult(IASBundle** out) override { return Give(scan_result_, out); }
  HRESULT GetScannerResult(int32_t engine_id, IASBundle** out) override;
  uint32_t GetScannerCount() override { return 2; }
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
  HRESULT SetScanResult(IASBundle* source) override;
  HRESULT AddScannerResult(int32_t engine_id, IASBundle* source) override;
  HRESULT SetSubstreamHandleResult(IASBundle*) override { return -1; }

  const std::vector<Report>& reports() const { return reports_; }
  IASBundle* scan_result() const { return scan_result_.Get(); }

 private:
  template <class I>
  static HRESULT Give(const _nrx_smart_ptr_t<I>& held, I** out) {
    if (out == nullptr) return NRX_E_INVALIDARG;
    if (!held) return -1;
    held.AddRef();
    *out = held.Get();
    return NRX_S_OK;
  }
  // A copy of `source` in a bag of the library; null when none can be made.
  static _nrx_smart_ptr_t<IASBundle> Copy(IASBundle* source);

  _nrx_smart_ptr_t<IJzFileContent> content_;
  _nrx_smart_ptr_t<IASBundle> basic_;
  _nrx_smart_ptr_t<IASBundle> scan_result_;
  std::vector<Report> reports_;
};

}  // namespace engine_test

#endif  // TESTS_PLATFORM_ENGINE_FAKES_H_
