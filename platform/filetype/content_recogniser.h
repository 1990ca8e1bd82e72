// The one recogniser behind every entry of the stand-in "module.filetype".
#ifndef PLATFORM_FILETYPE_CONTENT_RECOGNISER_H_
#define PLATFORM_FILETYPE_CONTENT_RECOGNISER_H_

#include <cstdint>

#include "file_type_ids.h"

namespace standin {

// Random-access reads of one content (a file's stream or a memory buffer).
class ContentReader {
 public:
  // Copies up to `length` bytes at `offset` into `buffer`; answers how many were copied,
  // fewer at the end of the content and 0 behind it.
  virtual uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) = 0;

 protected:
  ~ContentReader() = default;
};

// The type of the content, by the table of file_type_ids.h. Reads only the few places that
// table names.
FileTypeId RecogniseContent(ContentReader& content);

}  // namespace standin

#endif  // PLATFORM_FILETYPE_CONTENT_RECOGNISER_H_
