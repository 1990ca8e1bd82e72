// The line format shared by the engines' definitions files: signatures and cloud verdicts.
#ifndef PLATFORM_ENGINES_DEFINITIONS_FILE_H_
#define PLATFORM_ENGINES_DEFINITIONS_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace engines {

// One definition: two words, then a name that runs to the end of the line.
struct DefinitionLine {
  std::string first;
  std::string second;
  std::wstring name;
};

// The largest definitions file that is read.
inline constexpr uint64_t kMaxDefinitionsFileBytes = uint64_t(256) << 20;

// Reads every definition of the UTF-8 file at `path` into `lines`. Empty lines and lines
// whose first non-blank character is '#' are skipped; words are separated by blanks or
// tabs, and the name is trimmed. False when the file cannot be read or is no regular file,
// when a line lacks a word or the name, or its name is not UTF-8, and when the file is
// larger than kMaxDefinitionsFileBytes, which a level-35 line of the engines' module
// "module.jzscanengbase" then reports with the file's path and the limit.
bool ReadDefinitionLines(const std::string& path, std::vector<DefinitionLine>* lines);

// Whether `text` is an MD5 digest: 32 hexadecimal digits.
bool IsMd5Text(const std::string& text);

// `text` with the letters A-Z folded to a-z.
std::string LowerAscii(std::string text);

}  // namespace engines

#endif  // PLATFORM_ENGINES_DEFINITIONS_FILE_H_
