// The file stream: a file of the base library behind ITStream, with a read cache of the
// first bytes of the file.
#ifndef BASE_STREAMS_STREAM_BY_BAPI_H_
#define BASE_STREAMS_STREAM_BY_BAPI_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/bags/prop_variant_map.h"
#include "base/memory/pool_buffer.h"
#include "base/streams/bapi_file.h"
#include "jz_stream.h"

// Reads a file through CBapiFile and caches the window at the start of the file in pages
// loaded on demand: 32 MiB in pages of 4096 bytes with the large cache, 4096 bytes in
// pages of 1024 without. Reads behind the window go to the file. Made only by Create.
// One thread at a time uses a stream; the count may change on any thread. No operation
// throws.
class CStreamByBapi final : public ITStream {
 public:
  // An open stream over `path`, or empty when the file cannot be opened. The pointer's
  // deleter releases the stream's one reference.
  static std::shared_ptr<ITStream> Create(const wchar_t* path, bool large_cache);

  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT QueryInterface(IID iid, void** out) override;

  bool Open(const char* path) override;
  bool OpenW(const wchar_t* path) override;
  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override;
  bool Seek(int64_t offset, uint64_t* new_position, int32_t whence) override;
  uint32_t WriteAt(uint64_t offset, const void* buffer, uint32_t length) override;
  uint64_t GetSize() override { return size_; }
  bool SetSize(uint64_t size) override;
  void Close() override;
  const char* GetPath() override { return path_.c_str(); }
  void Reserved(void*) override {}
  bool SetProperty(tagE_PROPERTY id, const tagST_PROPVARIANT* value) override;
  bool GetProperty(tagE_PROPERTY id, tagST_PROPVARIANT* out) override;
  void RemoveProperty(tagE_PROPERTY id) override;
  bool ReopenWrite() override;
  bool Read(void* buffer, uint32_t length, uint32_t* bytes_read) override;
  bool Write(const void* buffer, uint32_t length, uint32_t* bytes_written) override;
  bool Delete() override;
  bool Rename(const char* new_name) override;
  bool RenameW(const wchar_t* new_name) override;

 private:
  // Passed as the flag of every open of the file object.
  static constexpr bool kOpenFlag = false;

  CStreamByBapi();
  ~CStreamByBapi();
  CStreamByBapi(const CStreamByBapi&) = delete;
  CStreamByBapi& operator=(const CStreamByBapi&) = delete;

  // A cache buffer for the current size, with every page marked not loaded.
  bool AllocCache();
  // Loads page `page` into the cache; answers the bytes the file gave (short for the last
  // page of the file), or 0 when the page cannot be read.
  uint32_t LoadPage(uint32_t page);
  // Seeks the file object to `offset` and runs `transfer` there; the position lands
  // behind the bytes it answers. 0 when the seek fails.
  template <class Transfer>
  uint32_t TransferAtFileOffset(uint64_t offset, Transfer transfer);
  // The part of ReadAt that starts inside the cache.
  uint32_t ReadFromCache(uint64_t offset, uint8_t* buffer, uint32_t length);
  // Marks the cached pages of [offset, offset + length) not loaded.
  void ForgetPages(uint64_t offset, uint32_t length);

  std::atomic<uint32_t> reference_count_{0};
  bool large_cache_ = true;
  std::unique_ptr<CBapiFile> file_;
  std::string path_;
  uint64_t size_ = 0;  // read at Open or set by SetSize; writes leave it
  uint32_t cache_size_ = 0;
  uint32_t page_count_ = 0;
  uint8_t* cache_ = nullptr;               // malloc; null while closed
  std::unique_ptr<CPoolBuffer> page_map_;  // one byte per page of the window: 1 = loaded
  uint64_t position_ = 0;
  int32_t window_;
  int32_t page_size_;
  CPropVariantMap properties_;
};

#endif  // BASE_STREAMS_STREAM_BY_BAPI_H_
