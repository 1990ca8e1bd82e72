/*
 * Holds a path, a buffer copy and a stream side by side, with a kind that names the one set last.
 * Setters refuse bad input before changing anything and set the kind last, so a failed call leaves
 * the earlier content in force. Path and buffer are lent out as pointers into this object, while a
 * stream goes out with its own reference.
 */
#include "scan/items/file_content.h"

#include <cstring>
#include <new>

namespace {

// The prefix of a long path, backslash backslash question mark backslash.
constexpr wchar_t kLongPathPrefix[] = L"\\\\?\\";
constexpr size_t kLongPathPrefixLength = 4;

}  // namespace

HRESULT CJzFileContent::QueryInterface(const IID& iid, void** out) {
  return Base::AnswerInterface(this, static_cast<IJzFileContent*>(this), iid, out,
                               {&IID_IJzFileContent, &IID_ISmartUnknown});
}

HRESULT CJzFileContent::SetPath(const wchar_t* path) {
  if (path == nullptr) return NRX_E_INVALIDARG;
  try {
    path_.assign(path);
  } catch (const std::bad_alloc&) {
    return NRX_E_OUTOFMEMORY;
  }
  // A path shorter than four characters simply compares unequal.
  long_path_ = path_.compare(0, kLongPathPrefixLength, kLongPathPrefix) == 0;
  kind_ = JZ_CONTENT_PATH;
  return NRX_S_OK;
}

uint32_t CJzFileContent::GetKind() { return kind_; }

HRESULT CJzFileContent::GetStream(ITStream** out) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  *out = stream_.Get();
  if (*out == nullptr) return -1;
  (*out)->AddRef();
  return NRX_S_OK;
}

HRESULT CJzFileContent::ResetStream(void*) {
  stream_ = nullptr;
  return NRX_S_OK;
}

// With no buffer set this still succeeds and gives null. The pointer stays owned here and dies
// with the next successful SetBuffer.
HRESULT CJzFileContent::GetBuffer(const uint8_t** out) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  *out = buffer_.get();
  return NRX_S_OK;
}

uint32_t CJzFileContent::GetBufferSize() { return buffer_size_; }

// Reserved entries keep their fixed answers for the engines that call them.
HRESULT CJzFileContent::Reserved1() { return NRX_E_NOTIMPL; }
void* CJzFileContent::Reserved2() { return nullptr; }

// The text is lent, valid until the next SetPath. A stored "\\?\C:\a" is answered as "C:\a", or
// whole when raw, by starting four characters further into the same string.
HRESULT CJzFileContent::GetPath(const wchar_t** out, bool raw) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  *out = path_.c_str() + (long_path_ && !raw ? kLongPathPrefixLength : 0);
  return NRX_S_OK;
}

HRESULT CJzFileContent::SetStream(ITStream* stream) {
  if (stream == nullptr) return NRX_E_INVALIDARG;
  stream_ = stream;
  kind_ = JZ_CONTENT_STREAM;
  return NRX_S_OK;
}

HRESULT CJzFileContent::SetBuffer(const void* data, uint32_t size) {
  if (data == nullptr || size == 0) return NRX_E_INVALIDARG;
  // The old buffer is released only after the copy is filled, so `data` may even point into it.
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
  if (!copy) return NRX_E_OUTOFMEMORY;
  std::memcpy(copy.get(), data, size);
  buffer_ = std::move(copy);
  buffer_size_ = size;
  kind_ = JZ_CONTENT_BUFFER;
  return NRX_S_OK;
}
