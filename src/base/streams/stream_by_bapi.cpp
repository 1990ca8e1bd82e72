#include "base/streams/stream_by_bapi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "hullapi/hullapi_string.h"

namespace {

// Cache geometry: the window at the start of the file and its page size.
constexpr int32_t kLargeWindow = 0x2000000;  // 32 MiB
constexpr int32_t kLargePageSize = 4096;
constexpr int32_t kSmallWindow = 4096;
constexpr int32_t kSmallPageSize = 1024;

// `value` raised to the next multiple of the power of two `multiple`.
uint64_t RoundUp(uint64_t value, uint64_t multiple) {
  return (value + multiple - 1) & ~(multiple - 1);
}

// A name for a file in the stream's own directory: not empty, not "." or "..", no '/'.
bool IsPlainFileName(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0 && std::strchr(name, '/') == nullptr;
}

// Runs `call` on the file name `text` in UTF-8 (its path form, which gives back the bytes
// of a name that is not UTF-8); false when the conversion cannot allocate.
template <class Call>
bool WithUtf8(const wchar_t* text, Call call) {
  try {
    const std::string utf8 = WidePathToUtf8(text);
    return call(utf8.c_str());
  } catch (...) {
    return false;
  }
}

// Read and Write: `transfer` at the position; true when it moved bytes or none was asked
// for, `done` (may be null) then receiving the count.
template <class Buffer, class Transfer>
bool TransferAtPosition(Buffer* buffer, uint32_t length, uint32_t* done, Transfer transfer) {
  if (buffer == nullptr) return false;
  if (length == 0) return true;
  const uint32_t count = transfer(buffer, length);
  if (count == 0) return false;
  if (done != nullptr) *done = count;
  return true;
}

}  // namespace

std::shared_ptr<ITStream> CStreamByBapi::Create(const wchar_t* path, bool large_cache) {
  try {
    // The stream starts with one reference, which the pointer's deleter gives back.
    std::shared_ptr<CStreamByBapi> stream(new CStreamByBapi(),
                                          [](CStreamByBapi* object) { object->Release(); });
    stream->large_cache_ = large_cache;
    if (!stream->OpenW(path)) return nullptr;
    return stream;
  } catch (...) {
    return nullptr;
  }
}

CStreamByBapi::CStreamByBapi()
    : file_(std::make_unique<CBapiFile>()), window_(kLargeWindow), page_size_(kLargePageSize) {
  AddRef();
}

CStreamByBapi::~CStreamByBapi() { Close(); }

uint32_t CStreamByBapi::AddRef() { return ++reference_count_; }

uint32_t CStreamByBapi::Release() {
  const uint32_t left = --reference_count_;
  if (left == 0) delete this;
  return left;
}

HRESULT CStreamByBapi::QueryInterface(IID iid, void** out) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  if (iid == IID_ITStream || iid == IID_IMyUnknown) {
    AddRef();
    *out = static_cast<ITStream*>(this);
    return NRX_S_OK;
  }
  *out = nullptr;
  return NRX_E_NOINTERFACE;
}

bool CStreamByBapi::Open(const char* path) {
  if (path == nullptr) return false;
  try {
    window_ = large_cache_ ? kLargeWindow : kSmallWindow;
    page_size_ = large_cache_ ? kLargePageSize : kSmallPageSize;
    page_map_ = std::make_unique<CPoolBuffer>(window_ / page_size_);
    if (page_map_->GetBuffer() == nullptr) return false;
    if (!file_->Open(path, "rb", kOpenFlag)) return false;
    const int64_t size = file_->GetSize();
    if (size < 0) return false;  // the file object could not tell
    size_ = static_cast<uint64_t>(size);
    if (!AllocCache()) return false;
    path_ = path;
    return true;
  } catch (...) {
    return false;
  }
}

bool CStreamByBapi::OpenW(const wchar_t* path) {
  return WithUtf8(path, [this](const char* utf8) { return Open(utf8); });
}

bool CStreamByBapi::AllocCache() {
  std::free(cache_);
  cache_ = nullptr;
  // Reads rely on the page marks of every cached page.
  if (!page_map_ || page_map_->GetBuffer() == nullptr) return false;
  const uint64_t window = static_cast<uint64_t>(window_);
  const uint64_t cache_size = size_ > window ? window : RoundUp(size_, page_size_);
  // An empty file still gets a buffer: a null one means the stream is closed.
  cache_ = static_cast<uint8_t*>(std::malloc(std::max<uint64_t>(cache_size, 1)));
  if (cache_ == nullptr) return false;
  cache_size_ = static_cast<uint32_t>(cache_size);
  page_count_ = cache_size_ / static_cast<uint32_t>(page_size_);
  std::memset(page_map_->GetBuffer(), 0, page_map_->GetSize());
  return true;
}

uint32_t CStreamByBapi::LoadPage(uint32_t page) {
  const uint64_t start = static_cast<uint64_t>(page) * static_cast<uint64_t>(page_size_);
  if (file_->Seek(static_cast<int64_t>(start), 0) != 0) return 0;
  return file_->Read(cache_ + start, static_cast<uint32_t>(page_size_));
}

uint32_t CStreamByBapi::ReadAt(uint64_t offset, void* buffer, uint32_t length) {
  if (buffer == nullptr || cache_ == nullptr || offset >= size_ ||
      static_cast<int32_t>(length) <= 0)
    return 0;
  if (offset < cache_size_) return ReadFromCache(offset, static_cast<uint8_t*>(buffer), length);
  // Behind the window: straight from the file, which stops at its end.
  return TransferAtFileOffset(offset,
                              [this, buffer, length] { return file_->Read(buffer, length); });
}

template <class Transfer>
uint32_t CStreamByBapi::TransferAtFileOffset(uint64_t offset, Transfer transfer) {
  if (file_->Seek(static_cast<int64_t>(offset), 0) != 0) return 0;
  const uint32_t count = transfer();
  position_ = offset + count;
  return count;
}

uint32_t CStreamByBapi::ReadFromCache(uint64_t offset, uint8_t* buffer, uint32_t length) {
  const uint64_t page_size = static_cast<uint64_t>(page_size_);
  const uint64_t window = static_cast<uint64_t>(window_);
  const uint64_t end = offset + std::min<uint64_t>(length, size_ - offset);
  const uint64_t cached_end = std::min(end, window);
  uint8_t* marks = page_map_->GetBuffer();

  // The cached bytes of the read hold file data up to `held_end`. A page that the file
  // gives short of the size (the file shrank since it was opened) ends the read there and
  // stays unmarked, so no byte the file did not give is handed out.
  uint64_t held_end = cached_end;
  for (uint64_t page = offset / page_size; page < page_count_ && page * page_size < cached_end;
       ++page) {
    if (marks[page] != 0) continue;
    const uint64_t start = page * page_size;
    const uint64_t loaded = LoadPage(static_cast<uint32_t>(page));
    if (loaded < std::min(page_size, size_ - start)) {
      held_end = std::min(held_end, start + loaded);
      break;
    }
    marks[page] = 1;
  }
  if (held_end <= offset) return 0;

  uint64_t count = held_end - offset;
  std::memcpy(buffer, cache_ + offset, count);
  if (held_end == window && end > window) {
    // The read crosses the end of the window: the rest comes from the file.
    if (file_->Seek(static_cast<int64_t>(window), 0) != 0) return 0;
    count += file_->Read(buffer + count, static_cast<uint32_t>(end - window));
  }
  position_ = offset + count;
  return static_cast<uint32_t>(count);
}

void CStreamByBapi::ForgetPages(uint64_t offset, uint32_t length) {
  if (!page_map_ || page_map_->GetBuffer() == nullptr) return;
  const uint64_t page_size = static_cast<uint64_t>(page_size_);
  const uint64_t end_page = RoundUp(offset + length, page_size) / page_size;
  for (uint64_t page = offset / page_size; page < end_page && page < page_count_; ++page)
    page_map_->GetBuffer()[page] = 0;
}

uint32_t CStreamByBapi::WriteAt(uint64_t offset, const void* buffer, uint32_t length) {
  // The cached bytes stay stale; the next read of those pages loads them again.
  if (offset < static_cast<uint64_t>(window_)) ForgetPages(offset, length);
  return TransferAtFileOffset(offset,
                              [this, buffer, length] { return file_->Write(buffer, length); });
}

bool CStreamByBapi::Seek(int64_t offset, uint64_t* new_position, int32_t whence) {
  // Positions are unsigned: a negative offset moves back by its magnitude, modulo 2^64.
  const uint64_t step = static_cast<uint64_t>(offset);
  switch (whence) {
    case 2:
      if (offset < 0 && 0 - step > size_) return false;  // before the start
      position_ = size_ + step;
      break;
    case 1:
      position_ += step;
      break;
    case 0:
      position_ = step;
      break;
    default:
      break;
  }
  if (new_position != nullptr) *new_position = position_;
  return true;
}

bool CStreamByBapi::SetSize(uint64_t size) {
  if (!file_->SetSize(size)) return false;
  size_ = size;
  return AllocCache();
}

void CStreamByBapi::Close() {
  if (file_->IsOpen()) file_->Close();
  std::free(cache_);
  cache_ = nullptr;
}

bool CStreamByBapi::SetProperty(tagE_PROPERTY id, const tagST_PROPVARIANT* value) {
  return properties_.SetProperty(id, value);
}

bool CStreamByBapi::GetProperty(tagE_PROPERTY id, tagST_PROPVARIANT* out) {
  return properties_.GetProperty(id, out);
}

void CStreamByBapi::RemoveProperty(tagE_PROPERTY id) { properties_.RemoveProperty(id); }

bool CStreamByBapi::ReopenWrite() {
  if (file_->IsOpen()) file_->Close();
  return file_->Open(path_.c_str(), "rb+", kOpenFlag);
}

bool CStreamByBapi::Read(void* buffer, uint32_t length, uint32_t* bytes_read) {
  return TransferAtPosition(buffer, length, bytes_read, [this](void* bytes, uint32_t count) {
    return ReadAt(position_, bytes, count);
  });
}

bool CStreamByBapi::Write(const void* buffer, uint32_t length, uint32_t* bytes_written) {
  return TransferAtPosition(
      buffer, length, bytes_written,
      [this](const void* bytes, uint32_t count) { return WriteAt(position_, bytes, count); });
}

bool CStreamByBapi::Delete() {
  if (file_->IsOpen()) file_->Close();
  try {
    boost::system::error_code error;
    return boost::filesystem::remove(boost::filesystem::path(path_), error);
  } catch (...) {
    return false;
  }
}

bool CStreamByBapi::Rename(const char* new_name) {
  // A refused name leaves the stream as it was.
  if (!IsPlainFileName(new_name)) return false;
  try {
    Close();
    const std::string old_path = path_;
    const size_t slash = old_path.rfind('/');
    if (slash == std::string::npos) return false;
    std::string new_path = old_path.substr(0, slash + 1) + new_name;
    const bool renamed = std::rename(old_path.c_str(), new_path.c_str()) == 0;
    // The stream follows its file: the path changes only when the file did move.
    if (renamed) path_ = std::move(new_path);
    const std::string reopen_path = path_;
    Open(reopen_path.c_str());
    return renamed;
  } catch (...) {
    return false;
  }
}

bool CStreamByBapi::RenameW(const wchar_t* new_name) {
  return WithUtf8(new_name, [this](const char* utf8) { return Rename(utf8); });
}
