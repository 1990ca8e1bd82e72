// A file content for driving the engines of "module.jzscanengbase" directly.
#ifndef TESTS_PLATFORM_FAKE_CONTENT_H_
#define TESTS_PLATFORM_FAKE_CONTENT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/object/nrx_object_impl.h"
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

  // The cast makes the answer the address of the IJzFileContent base. Only the two ids listed are
  // offered.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Base::AnswerInterface(this, static_cast<IJzFileContent*>(this), iid, out,
                                 {&IID_IJzFileContent, &IID_ISmartUnknown});
  }
  HRESULT SetPath(const wchar_t*) override { return NRX_E_NOTIMPL; }
  uint32_t GetKind() override { return kind_; }
  // Hands out a reference of its own, which the caller must release. A content without a stream
  // still answers NRX_S_OK, with null in out, so callers have to check the pointer.
  HRESULT GetStream(ITStream** out) override {
    if (out == nullptr) return NRX_E_INVALIDARG;
    *out = stream_.get();
    if (*out != nullptr) (*out)->AddRef();
    return NRX_S_OK;
  }
  HRESULT ResetStream(void*) override { return NRX_S_OK; }
  // Lends a pointer into buffer_ that is valid only while this content lives. The bytes may
  // include NULs, so the length must come from GetBufferSize.
  HRESULT GetBuffer(const uint8_t** out) override {
    *out = reinterpret_cast<const uint8_t*>(buffer_.data());
    return NRX_S_OK;
  }
  uint32_t GetBufferSize() override { return static_cast<uint32_t>(buffer_.size()); }
  HRESULT Reserved1() override { return NRX_E_NOTIMPL; }
  // Lent in the same way and never null: without a path it is an empty string. The flag makes no
  // difference here.
  HRESULT GetPath(const wchar_t** out, bool) override {
    *out = path_.c_str();
    return NRX_S_OK;
  }
  void* Reserved2() override { return nullptr; }

 private:
  // Reported as given and not checked against the other fields, so the maker must fill the
  // matching one.
  uint32_t kind_;
  std::wstring path_;
  std::string buffer_;
  std::shared_ptr<ITStream> stream_;
};

}  // namespace engine_test

#endif  // TESTS_PLATFORM_FAKE_CONTENT_H_
