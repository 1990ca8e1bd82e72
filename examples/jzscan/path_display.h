// How jzscan shows a file name. Names are bytes and need not be UTF-8.
#ifndef EXAMPLES_JZSCAN_PATH_DISPLAY_H_
#define EXAMPLES_JZSCAN_PATH_DISPLAY_H_

#include <string>

namespace jzscan {

// `path` with each byte that is not part of a valid UTF-8 sequence written as \xHH (upper-
// case hexadecimal), so "caf\xE9.com" shows as those ten characters; valid UTF-8 is kept.
// Text and JSON output show a name alike.
std::string DisplayPath(const std::string& path);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_PATH_DISPLAY_H_
