// The bytes of a scan item's content, whatever its kind, read through the item's interfaces.
#ifndef PLATFORM_ENGINES_CONTENT_SOURCE_H_
#define PLATFORM_ENGINES_CONTENT_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "jz_scan_item.h"

namespace engines {

// Random access to one content. One thread at a time.
class ContentSource {
 public:
  virtual ~ContentSource() = default;
  virtual uint64_t Size() const = 0;
  // Up to `length` bytes at `offset` into `buffer`: the bytes read, 0 at or past the end,
  // -1 when the content cannot be read.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t length) = 0;
  // True for a file named by path.
  virtual bool IsFile() const { return false; }
};

// The content of `item` (a path, a buffer or a stream) opened for reading, or null when the
// item has none or it cannot be opened. The source holds its own references.
std::unique_ptr<ContentSource> OpenItemContent(IJZScanItem* item);

}  // namespace engines

#endif  // PLATFORM_ENGINES_CONTENT_SOURCE_H_
