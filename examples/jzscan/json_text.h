// JSON text for values that come from the file system and the library.
#ifndef EXAMPLES_JZSCAN_JSON_TEXT_H_
#define EXAMPLES_JZSCAN_JSON_TEXT_H_

#include <string>

namespace jzscan {

// Appends `text` as a JSON string, or null for a null pointer. Quotes, backslashes and
// control characters are escaped; bytes that are not part of valid UTF-8 (file names are
// arbitrary bytes) become U+FFFD, one per byte, so the output is always valid JSON.
void AppendJsonString(std::string& out, const char* text);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_JSON_TEXT_H_
