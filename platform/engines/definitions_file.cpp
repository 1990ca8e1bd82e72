#include "definitions_file.h"

#include <cctype>

#include "base_log.h"
#include "code_set_convert.h"
#include "path_text.h"
#include "regular_file.h"

namespace engines {

namespace {

constexpr char kBlanks[] = " \t\r";
// The engines' module name in the log, and the level of the line of a refused file.
constexpr wchar_t kLogModule[] = L"module.jzscanengbase";
constexpr int32_t kLogError = 35;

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

// Parses one line of the file unless it is empty or a comment.
bool AddLine(const std::string& text, std::vector<DefinitionLine>* lines) {
  const size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string::npos || text[start] == '#') return true;
  DefinitionLine line;
  if (!ParseLine(text, &line)) return false;
  lines->push_back(std::move(line));
  return true;
}

}  // namespace

bool ReadDefinitionLines(const std::string& path, std::vector<DefinitionLine>* lines) {
  // Lines are parsed as the chunks arrive, so only the line being read is held whole.
  std::string pending;
  const standin::FileRead read = standin::ReadRegularFile(
      path,
      [&pending, lines](const uint8_t* data, size_t bytes) {
        const size_t searched = pending.size();  // holds no line feed
        pending.append(reinterpret_cast<const char*>(data), bytes);
        size_t begin = 0;
        for (size_t end = pending.find('\n', searched); end != std::string::npos;
             end = pending.find('\n', begin)) {
          if (!AddLine(pending.substr(begin, end - begin), lines)) return false;
          begin = end + 1;
        }
        pending.erase(0, begin);
        return true;
      },
      kMaxDefinitionsFileBytes);
  if (read == standin::FileRead::kTooLarge) {
    standin::WriteBaseLog(kLogModule, kLogError,
                          L"definitions file[" + standin::PathToWide(path) + L"] is larger than " +
                              std::to_wstring(kMaxDefinitionsFileBytes) + L" bytes, not read\n");
    return false;
  }
  // The last line needs no line feed.
  return read == standin::FileRead::kDone && AddLine(pending, lines);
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
