/*
 * Opens a scan item's content and wraps it, according to its kind, in one of three sources with
 * one reading contract. OpenItemContent takes the content from the item and picks the opener,
 * which returns null on failure or else a source owning what its reads need: a descriptor, the
 * content itself or a stream. Each source takes its size once, when it is made, and answers 0 for
 * offsets at or past it.
 */
#include "content_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "path_text.h"
#include "regular_file.h"

namespace engines {

namespace {

// Releases an interface when its holder goes.
template <class I>
struct ReleaseInterface {
  void operator()(I* object) const { object->Release(); }
};
template <class I>
using Held = std::unique_ptr<I, ReleaseInterface<I>>;

// A file named by path, read with pread.
class FileSource final : public ContentSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { close(fd_); }

  uint64_t Size() const override { return size_; }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (offset >= size_) return 0;
    const ssize_t got = pread(fd_, buffer, length, static_cast<off_t>(offset));
    return got < 0 ? -1 : got;
  }
  bool IsFile() const override { return true; }

 private:
  int fd_;
  uint64_t size_;
};

// A memory buffer of the content, which the source keeps alive.
class BufferSource final : public ContentSource {
 public:
  BufferSource(Held<IJzFileContent> content, const uint8_t* data, uint32_t size)
      : content_(std::move(content)), data_(data), size_(size) {}

  uint64_t Size() const override { return size_; }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (offset >= size_) return 0;
    // The offset is below the size here, so the subtraction cannot wrap: with size 10, offset 8
    // and length 4, 2 bytes are copied.
    const size_t count = std::min<uint64_t>(length, size_ - offset);
    std::memcpy(buffer, data_ + offset, count);
    return static_cast<int64_t>(count);
  }

 private:
  Held<IJzFileContent> content_;
  const uint8_t* data_;
  uint32_t size_;
};

// A stream of the content.
class StreamSource final : public ContentSource {
 public:
  // The size is asked through stream_ because the parameter is already moved from; this relies on
  // stream_ being declared before size_.
  explicit StreamSource(Held<ITStream> stream)
      : stream_(std::move(stream)), size_(stream_->GetSize()) {}

  uint64_t Size() const override { return size_; }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (offset >= size_) return 0;
    // A stream reads less than 2^31 bytes per call, and answers 0 for a failure too.
    const auto chunk = static_cast<uint32_t>(std::min<size_t>(length, 1u << 30));
    const uint32_t got = stream_->ReadAt(offset, buffer, chunk);
    return got == 0 ? -1 : got;
  }

 private:
  Held<ITStream> stream_;
  uint64_t size_;
};

std::unique_ptr<ContentSource> OpenPath(IJzFileContent* content) {
  const wchar_t* path = nullptr;
  std::string utf8;
  if (content->GetPath(&path, false) != NRX_S_OK || path == nullptr ||
      !standin::WideToPath(path, &utf8)) {
    return nullptr;
  }
  // A FIFO, device or socket is refused without waiting for it.
  struct stat status {};
  const int fd = standin::OpenRegularFile(utf8.c_str(), O_RDONLY, &status);
  if (fd < 0) return nullptr;
  // The nothrow form gives null when memory runs out, so the descriptor can be closed below
  // instead of leaking through an exception.
  std::unique_ptr<ContentSource> source(new (std::nothrow)
                                            FileSource(fd, static_cast<uint64_t>(status.st_size)));
  if (source == nullptr) close(fd);
  return source;
}

std::unique_ptr<ContentSource> OpenBuffer(Held<IJzFileContent> content) {
  const uint8_t* data = nullptr;
  if (content->GetBuffer(&data) != NRX_S_OK) return nullptr;
  const uint32_t size = content->GetBufferSize();
  // A null buffer of size 0 passes as an empty content: ReadAt returns 0 before it touches the
  // pointer.
  if (data == nullptr && size != 0) return nullptr;
  return std::make_unique<BufferSource>(std::move(content), data, size);
}

std::unique_ptr<ContentSource> OpenStream(IJzFileContent* content) {
  ITStream* stream = nullptr;
  if (content->GetStream(&stream) != NRX_S_OK || stream == nullptr) return nullptr;
  // Held takes over the reference from GetStream without an AddRef; the source does not keep the
  // content itself.
  return std::make_unique<StreamSource>(Held<ITStream>(stream));
}

}  // namespace

std::unique_ptr<ContentSource> OpenItemContent(IJZScanItem* item) {
  IJzFileContent* raw = nullptr;
  if (item->GetContent(&raw) != NRX_S_OK || raw == nullptr) return nullptr;
  // From here every return drops the reference, except that the buffer case moves it into the
  // source, whose data pointer depends on it.
  Held<IJzFileContent> content(raw);
  switch (content->GetKind()) {
    case JZ_CONTENT_PATH:
      return OpenPath(content.get());
    case JZ_CONTENT_BUFFER:
      return OpenBuffer(std::move(content));
    case JZ_CONTENT_STREAM:
      return OpenStream(content.get());
    default:
      return nullptr;
  }
}

}  // namespace engines
