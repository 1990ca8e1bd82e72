// The version texts of the update-information files that the external updater writes.
#ifndef UPDATE_UPDATE_INFO_VERSION_H_
#define UPDATE_UPDATE_INFO_VERSION_H_

#include <string>

// Reads the JSON file at `path` (UTF-8): when its root is an object whose member `member`
// is an object with a string "version", `out` becomes that string and the answer is true.
// Otherwise (no file, not JSON, another shape) false with `out` unchanged. The parser is
// iterative, so a deeply nested file fails instead of exhausting the stack.
bool ReadUpdateInfoVersion(const std::string& path, const char* member, std::string& out);

#endif  // UPDATE_UPDATE_INFO_VERSION_H_
