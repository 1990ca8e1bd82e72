// The line format shared by the engines' definitions files: signatures and cloud verdicts.
#ifndef PLATFORM_ENGINES_DEFINITIONS_FILE_H_
#define PLATFORM_ENGINES_DEFINITIONS_FILE_H_

#include <string>
#include <vector>

namespace engines {

// One definition: two words, then a name that runs to the end of the line.
struct DefinitionLine {
  std::string first;
  std::string second;
  std::wstring name;
};

// Reads every definition of the UTF-8 file at `path` into `lines`. Empty lines and lines
// whose first non-blank character is '#' are skipped; words are separated by blanks or
// tabs, and the name is trimmed. False when the file cannot be read or a line lacks a word
// or the name, or its name is not UTF-8.
bool ReadDefinitionLines(const std::string& path, std::vector<DefinitionLine>* lines);

// Whether `text` is an MD5 digest: 32 hexadecimal digits.
bool IsMd5Text(const std::string& text);

// `text` with the letters A-Z folded to a-z.
std::string LowerAscii(std::string text);

}  // namespace engines

#endif  // PLATFORM_ENGINES_DEFINITIONS_FILE_H_
