// What a scan item scans or handles: a path, a copy of a memory buffer or a stream.
#ifndef SCAN_ITEMS_FILE_CONTENT_H_
#define SCAN_ITEMS_FILE_CONTENT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/memory/memory_pool.h"
#include "base/object/nrx_object_impl.h"
#include "jz_scan_item.h"
#include "jz_stream.h"

// A file content in a block of the memory pool, returned there by the last Release; made
// with MakeObject<CJzFileContent>. The last setter called decides the kind; the other
// fields keep their values. Its interface operations never throw, since the engine
// plug-ins call them. It takes no lock: one task at a time works on a content.
class CJzFileContent
    : public Base::CNrxInterfaceImpl<CJzFileContent, IJzFileContent,
                                     NrxBase::memmory_pool_object_creator<CJzFileContent>> {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // Stores the text as given; a text beginning with the long-path prefix "\\?\" is
  // answered without it by GetPath unless raw. NRX_E_INVALIDARG for a null path.
  HRESULT SetPath(const wchar_t* path) override;
  uint32_t GetKind() override;
  // -1 with *out null when no stream is held.
  HRESULT GetStream(ITStream** out) override;
  // Drops the held stream; the kind stays.
  HRESULT ResetStream(void* unused) override;
  HRESULT GetBuffer(const uint8_t** out) override;
  uint32_t GetBufferSize() override;
  HRESULT Reserved1() override;
  HRESULT GetPath(const wchar_t** out, bool raw) override;
  void* Reserved2() override;

  // Holds `stream` with a reference of its own (the one already held stays as it is);
  // NRX_E_INVALIDARG for null.
  HRESULT SetStream(ITStream* stream);
  // Replaces the buffer with a copy of `size` bytes at `data`: NRX_E_INVALIDARG for null
  // data or size 0, NRX_E_OUTOFMEMORY (nothing changed) when no copy can be made.
  HRESULT SetBuffer(const void* data, uint32_t size);

 private:
  bool long_path_ = false;
  std::wstring path_;
  uint32_t kind_ = JZ_CONTENT_NONE;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t buffer_size_ = 0;
  TSmartPtr<ITStream> stream_;
};

#endif  // SCAN_ITEMS_FILE_CONTENT_H_
