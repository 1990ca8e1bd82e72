// What the two process streams have in common: everything but where their bytes come
// from.
#ifndef PROCMEM_PROCESS_STREAM_BASE_H_
#define PROCMEM_PROCESS_STREAM_BASE_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "base/bags/prop_variant_map.h"
#include "jz_stream.h"

// A read-only, named window of a process's memory behind ITStream. The subclass gives
// ReadAt, GetSize and Close; writing, opening, renaming and deleting answer 0. A new
// stream holds one reference; the count may change on any thread, every other operation
// is used by one thread at a time. Nothing throws.
class CProcessStreamBase : public ITStream {
 public:
  CProcessStreamBase(const CProcessStreamBase&) = delete;
  CProcessStreamBase& operator=(const CProcessStreamBase&) = delete;

  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT QueryInterface(IID iid, void** out) override;

  bool Open(const char*) override { return false; }
  bool OpenW(const wchar_t*) override { return false; }
  bool Seek(int64_t offset, uint64_t* new_position, int32_t whence) override;
  uint32_t WriteAt(uint64_t, const void*, uint32_t) override { return 0; }
  bool SetSize(uint64_t) override { return false; }
  const char* GetPath() override { return name_.c_str(); }
  void Reserved(void*) override {}
  bool SetProperty(tagE_PROPERTY id, const tagST_PROPVARIANT* value) override;
  bool GetProperty(tagE_PROPERTY id, tagST_PROPVARIANT* out) override;
  void RemoveProperty(tagE_PROPERTY id) override;
  bool ReopenWrite() override { return false; }
  bool Read(void* buffer, uint32_t length, uint32_t* bytes_read) override;
  bool Write(const void*, uint32_t, uint32_t*) override { return false; }
  bool Delete() override { return false; }
  bool Rename(const char*) override { return false; }
  bool RenameW(const wchar_t*) override { return false; }

 protected:
  CProcessStreamBase() = default;
  // Destroyed only by the last Release.
  virtual ~CProcessStreamBase() = default;

  // The part of ReadAt both streams share: the count to deliver at `offset` for a request
  // of `length` (compared as a signed int), clipped at the size; 0 when nothing is to be
  // read there.
  uint32_t ClippedLength(uint64_t offset, uint32_t length);

  std::string name_;
  uint64_t position_ = 0;

 private:
  std::atomic<uint32_t> reference_count_{1};
  CPropVariantMap properties_;
};

#endif  // PROCMEM_PROCESS_STREAM_BASE_H_
