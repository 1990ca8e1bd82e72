#include "definitions_file.h"

#include <cctype>
#include <fstream>

#include "code_set_convert.h"

namespace engines {

namespace {

constexpr char kBlanks[] = " \t\r";

// Cuts the next word off the front of `rest`; false when there is none.
bool NextWord(std::string* rest, std::string* word) {
  const size_t start = rest->find_first_not_of(kBlanks);
  if (start == std::string::npos) return false;
  const size_t end = rest->find_first_of(kBlanks, start);
  *word = rest->substr(start, end - start);
  rest->erase(0, end == std::string::npos ? rest->size() : end);
  return true;
}

// Parses one line that is not empty or a comment.
bool ParseLine(std::string rest, DefinitionLine* line) {
  if (!NextWord(&rest, &line->first) || !NextWord(&rest, &line->second)) return false;
  const size_t start = rest.find_first_not_of(kBlanks);
  if (start == std::string::npos) return false;
  const size_t end = rest.find_last_not_of(kBlanks);
  return standin::Utf8ToWide(rest.substr(start, end - start + 1), &line->name);
}

}  // namespace

bool ReadDefinitionLines(const std::string& path, std::vector<DefinitionLine>* lines) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string text;
  while (std::getline(file, text)) {
    const size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string::npos || text[start] == '#') continue;
    DefinitionLine line;
    if (!ParseLine(text, &line)) return false;
    lines->push_back(std::move(line));
  }
  return file.eof();
}

bool IsMd5Text(const std::string& text) {
  if (text.size() != 32) return false;
  for (const char digit : text) {
    if (std::isxdigit(static_cast<unsigned char>(digit)) == 0) return false;
  }
  return true;
}

std::string LowerAscii(std::string text) {
  for (char& letter : text) {
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  }
  return text;
}

}  // namespace engines
