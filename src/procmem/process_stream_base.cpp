/*
 * Keeps the reference count, position and properties of a process stream and leaves the bytes to
 * the subclass. Read asks the subclass's ReadAt for bytes at the current position and does not
 * move it, so ReadAt has to. The count is atomic, while the position has no lock.
 */
#include "procmem/process_stream_base.h"

#include <algorithm>

uint32_t CProcessStreamBase::AddRef() { return reference_count_.fetch_add(1) + 1; }

uint32_t CProcessStreamBase::Release() {
  const uint32_t count = reference_count_.fetch_sub(1) - 1;
  // The count comes from the atomic subtraction itself, so just one thread can see 0 and delete.
  if (count == 0) delete this;
  return count;
}

HRESULT CProcessStreamBase::QueryInterface(IID iid, void** out) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  if (iid == IID_ITStream || iid == IID_IMyUnknown) {
    AddRef();
    *out = static_cast<ITStream*>(this);
    return NRX_S_OK;
  }
  *out = nullptr;
  return NRX_E_NOINTERFACE;
}

bool CProcessStreamBase::Seek(int64_t offset, uint64_t* new_position, int32_t whence) {
  const uint64_t size = GetSize();
  switch (whence) {
    case 2:
      // From the end: refused when it would land before the start.
      if (offset < 0 && static_cast<uint64_t>(0) - static_cast<uint64_t>(offset) > size) {
        return false;
      }
      // Unsigned wrap makes this a subtraction for negative offsets: size 100 and offset -10 give
      // 90. A positive offset may land past the end, where ClippedLength answers 0.
      position_ = size + static_cast<uint64_t>(offset);
      break;
    case 1:
      position_ += static_cast<uint64_t>(offset);
      break;
    case 0:
      position_ = static_cast<uint64_t>(offset);
      break;
    default:
      break;
  }
  if (new_position != nullptr) *new_position = position_;
  return true;
}

bool CProcessStreamBase::SetProperty(tagE_PROPERTY id, const tagST_PROPVARIANT* value) {
  return properties_.SetProperty(id, value);
}

bool CProcessStreamBase::GetProperty(tagE_PROPERTY id, tagST_PROPVARIANT* out) {
  return properties_.GetProperty(id, out);
}

void CProcessStreamBase::RemoveProperty(tagE_PROPERTY id) { properties_.RemoveProperty(id); }

bool CProcessStreamBase::Read(void* buffer, uint32_t length, uint32_t* bytes_read) {
  if (buffer == nullptr) return false;
  if (length == 0) return true;
  // Through the table, as an engine's own ReadAt would be reached.
  const uint32_t count = static_cast<ITStream*>(this)->ReadAt(position_, buffer, length);
  // At the end of the stream this is false, and bytes_read keeps its old value.
  if (count == 0) return false;
  if (bytes_read != nullptr) *bytes_read = count;
  return true;
}

uint32_t CProcessStreamBase::ClippedLength(uint64_t offset, uint32_t length) {
  const uint64_t size = GetSize();
  // Testing the offset first keeps size - offset from wrapping. With size 100, offset 90 and
  // length 20 the answer is 10.
  if (offset >= size || static_cast<int32_t>(length) <= 0) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(length, size - offset));
}
