// The file content: which setter decides the kind, the long-path prefix, the buffer copy
// and the references it holds on a stream.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/streams/stream_by_bapi.h"
#include "item_test_support.h"
#include "temp_sdk_root.h"

namespace {

using FileContentTest = testing_support::ItemTest;

// Yields the pointer the content hands out, with no copy and nothing for the caller to free. The
// check is an EXPECT because googletest's ASSERT macros need a function returning void; after a
// refused call that wrote nothing, the result is null.
const wchar_t* Path(IJzFileContent* content, bool raw) {
  const wchar_t* path = nullptr;
  EXPECT_EQ(content->GetPath(&path, raw), NRX_S_OK);
  return path;
}

// An open stream over a small file of its own.
class StreamFile {
 public:
  // A constructor cannot report a failed open, so the tests check get() for null before they use
  // the stream. The path is widened byte by byte, which is right only while the temporary
  // directory's name is ASCII.
  StreamFile() {
    root_.Write("sample.bin", "sample");
    const std::string path = root_.path() + "sample.bin";
    stream_ = CStreamByBapi::Create(std::wstring(path.begin(), path.end()).c_str(), false);
  }
  // Lends the pointer without adding a reference; it is good only while this object lives.
  ITStream* get() const { return stream_.get(); }

 private:
  // Declared before the stream, so it is destroyed after it: the stream is let go of before the
  // directory object.
  testing_support::TempSdkRoot root_;
  std::shared_ptr<ITStream> stream_;
};

TEST_F(FileContentTest, ANewContentHoldsNothing) {
  _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->GetKind(), JZ_CONTENT_NONE);
  EXPECT_STREQ(Path(content.Get(), false), L"");
  // A non-null start value, never dereferenced, so that the null found afterwards must have been
  // written by GetBuffer. The stream pointer below is seeded the same way.
  const uint8_t* buffer = reinterpret_cast<const uint8_t*>(this);
  EXPECT_EQ(content->GetBuffer(&buffer), NRX_S_OK);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(content->GetBufferSize(), 0u);
  ITStream* stream = reinterpret_cast<ITStream*>(this);
  EXPECT_EQ(content->GetStream(&stream), -1);
  EXPECT_EQ(stream, nullptr);

  void* out = nullptr;
  EXPECT_EQ(content->QueryInterface(IID_IJZScanItem, &out), NRX_E_NOINTERFACE);
  // A successful query adds a reference to the same object, which the Release below gives back;
  // the smart pointer keeps its own.
  ASSERT_EQ(content->QueryInterface(IID_ISmartUnknown, &out), NRX_S_OK);
  EXPECT_EQ(out, static_cast<void*>(content.Get()));
  content->Release();

  EXPECT_EQ(content->GetStream(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(content->GetBuffer(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(content->GetPath(nullptr, true), NRX_E_INVALIDARG);
  EXPECT_EQ(content->SetPath(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(content->GetKind(), JZ_CONTENT_NONE);
}

TEST_F(FileContentTest, TheLastSetterDecidesTheKindAndTheOtherFieldsStay) {
  StreamFile file;
  ASSERT_NE(file.get(), nullptr);
  const uint8_t bytes[] = {1, 2, 3};
  _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
  CJzFileContent* impl = Impl(content.Get());

  ASSERT_EQ(content->SetPath(L"Mem"), NRX_S_OK);
  EXPECT_EQ(content->GetKind(), JZ_CONTENT_PATH);
  ASSERT_EQ(impl->SetBuffer(bytes, sizeof(bytes)), NRX_S_OK);
  EXPECT_EQ(content->GetKind(), JZ_CONTENT_BUFFER);
  EXPECT_STREQ(Path(content.Get(), false), L"Mem");
  ASSERT_EQ(impl->SetStream(file.get()), NRX_S_OK);
  EXPECT_EQ(content->GetKind(), JZ_CONTENT_STREAM);
  // The three bytes set earlier survive both a path and a stream: a setter changes the kind and
  // its own field only.
  EXPECT_EQ(content->GetBufferSize(), 3u);
  ASSERT_EQ(content->SetPath(L"/data/a.exe"), NRX_S_OK);
  EXPECT_EQ(content->GetKind(), JZ_CONTENT_PATH);
  ITStream* stream = nullptr;
  // The stream can still be fetched although the kind is now a path. The pointer comes with a
  // reference of its own, hence the Release.
  ASSERT_EQ(content->GetStream(&stream), NRX_S_OK);
  EXPECT_EQ(stream, file.get());
  stream->Release();
  EXPECT_EQ(content->ResetStream(nullptr), NRX_S_OK);
  EXPECT_EQ(content->GetKind(), JZ_CONTENT_PATH);  // resetting the stream keeps the kind
  EXPECT_EQ(content->GetStream(&stream), -1);

  // Refused setters change nothing.
  EXPECT_EQ(impl->SetStream(nullptr), NRX_E_INVALIDARG);
  // A null pointer with a length and a valid pointer with length 0 are both refused, and the
  // earlier 3 bytes stay.
  EXPECT_EQ(impl->SetBuffer(nullptr, 3), NRX_E_INVALIDARG);
  EXPECT_EQ(impl->SetBuffer(bytes, 0), NRX_E_INVALIDARG);
  EXPECT_EQ(content->GetKind(), JZ_CONTENT_PATH);
  EXPECT_EQ(content->GetBufferSize(), 3u);
}

TEST_F(FileContentTest, ALongPathPrefixIsSkippedUnlessTheRawPathIsAsked) {
  struct Case {
    const wchar_t* path;
    const wchar_t* cooked;  // GetPath without raw
  } cases[] = {
      {L"\\\\?\\C:\\a", L"C:\\a"},
      {L"\\\\?\\", L""},
      {L"C:\\a", L"C:\\a"},
      {L"\\\\?", L"\\\\?"},
      {L"\\\\.\\C:\\a", L"\\\\.\\C:\\a"},
      {L"/tmp/\\\\?\\x", L"/tmp/\\\\?\\x"},
      {L"", L""},
  };
  _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
  for (const Case& c : cases) {
    ASSERT_EQ(content->SetPath(c.path), NRX_S_OK);
    EXPECT_STREQ(Path(content.Get(), false), c.cooked) << c.path;
    EXPECT_STREQ(Path(content.Get(), true), c.path) << c.path;
  }
}

TEST_F(FileContentTest, TheBufferIsAnOwnedCopyReplacedWhole) {
  uint8_t bytes[] = {'a', 'b', 'c', 'd'};
  _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
  CJzFileContent* impl = Impl(content.Get());
  ASSERT_EQ(impl->SetBuffer(bytes, sizeof(bytes)), NRX_S_OK);
  // Changing the source after the call shows whether the content kept a copy: it must still read
  // "abcd".
  bytes[0] = 'z';
  const uint8_t* buffer = nullptr;
  ASSERT_EQ(content->GetBuffer(&buffer), NRX_S_OK);
  ASSERT_NE(buffer, bytes);
  EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
  EXPECT_EQ(content->GetBufferSize(), 4u);
  ASSERT_EQ(impl->SetBuffer("xy", 2), NRX_S_OK);
  // The pointer is fetched again because the one from before the second SetBuffer may no longer be
  // valid. The size drops from 4 to 2, so nothing of "abcd" remains counted.
  ASSERT_EQ(content->GetBuffer(&buffer), NRX_S_OK);
  EXPECT_EQ(std::memcmp(buffer, "xy", 2), 0);
  EXPECT_EQ(content->GetBufferSize(), 2u);
}

TEST_F(FileContentTest, TheContentHoldsOneReferenceOnItsStream) {
  StreamFile file;
  ASSERT_NE(file.get(), nullptr);
  ITStream* stream = file.get();
  {
    _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
    CJzFileContent* impl = Impl(content.Get());
    ASSERT_EQ(impl->SetStream(stream), NRX_S_OK);
    // One reference belongs to the file object and one to the content.
    EXPECT_EQ(References(stream), 2u);
    // Setting the held stream again must neither add a second reference nor drop the one that
    // keeps it.
    ASSERT_EQ(impl->SetStream(stream), NRX_S_OK);  // the stream already held
    EXPECT_EQ(References(stream), 2u);
    ITStream* out = nullptr;
    ASSERT_EQ(content->GetStream(&out), NRX_S_OK);
    // The third reference is the caller's own, from GetStream; Release and ResetStream then bring
    // the count down to 1.
    EXPECT_EQ(References(stream), 3u);
    out->Release();
    content->ResetStream(nullptr);
    EXPECT_EQ(References(stream), 1u);
    impl->SetStream(stream);  // held again, and let go of when the content dies
  }
  EXPECT_EQ(References(stream), 1u);
}

}  // namespace
