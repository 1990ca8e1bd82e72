/*
 * Copies a text with its terminator into a block from the record allocator: "abc" takes 4 bytes,
 * an empty text none.
 */
#include "api/record_string.h"

#include <cstring>

#include "api/record_memory.h"

bool CopyRecordString(char** destination, const char* text) {
  *destination = nullptr;
  if (text == nullptr || text[0] == '\0') return true;
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(RecordMemory().allocate(length + 1));
  if (copy == nullptr) return false;
  std::memcpy(copy, text, length + 1);
  *destination = copy;
  return true;
}
