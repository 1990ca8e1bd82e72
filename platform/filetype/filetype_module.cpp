// Stand-in of the file-type module "module.filetype": a file's stream and a memory buffer
// are recognised by their content alone (see file_type_ids.h). The directory argument is
// not needed by this module and is not looked at. Safe for concurrent use.
#include <cstring>
#include <type_traits>

#include "content_recogniser.h"
#include "nrx_filetype.h"
#include "standin_hooks.h"

namespace {

// Reads through the stream the caller gave, and nothing else.
class StreamContent final : public standin::ContentReader {
 public:
  explicit StreamContent(ITStream& stream) : stream_(stream) {}
  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
    return stream_.ReadAt(offset, buffer, length);
  }

 private:
  ITStream& stream_;
};

class BufferContent final : public standin::ContentReader {
 public:
  BufferContent(const void* buffer, unsigned length)
      : bytes_(static_cast<const unsigned char*>(buffer)), length_(length) {}
  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
    if (offset >= length_) return 0;
    const uint32_t copied =
        static_cast<uint32_t>(length < length_ - offset ? length : length_ - offset);
    std::memcpy(buffer, bytes_ + offset, copied);
    return copied;
  }

 private:
  const unsigned char* bytes_;
  unsigned length_;
};

}  // namespace

extern "C" {

NRX_STANDIN_EXPORT int GetTypeEx(const char*, ITStream* stream, uint64_t*) {
  if (stream == nullptr) return standin::kTypeUnknown;
  StreamContent content(*stream);
  return standin::RecogniseContent(content);
}

NRX_STANDIN_EXPORT int GetTypeBufferEx(const char*, const void* buffer, unsigned length,
                                       uint64_t*) {
  if (buffer == nullptr) return standin::kTypeUnknown;
  BufferContent content(buffer, length);
  return standin::RecogniseContent(content);
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&GetTypeEx), NrxGetTypeExFn>);
static_assert(std::is_same_v<decltype(&GetTypeBufferEx), NrxGetTypeBufferExFn>);
