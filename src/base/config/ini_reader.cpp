#include "base/config/ini_reader.h"

#include "base/config/oversized_file_log.h"
#include "base/logging/logger.h"
#include "base/system/bounded_file.h"
#include "hullapi/hullapi_string.h"

namespace {

// The largest configuration file that is read; a larger one gives no text at all.
constexpr size_t kMaxIniBytes = size_t(1) << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// White space before a number, as the C library's "C" locale has it.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void CIniReader::Load(const char* path) {
  // Read-only: the process needs no right to change its configuration file.
  if (Base::ReadBoundedFile(path, kMaxIniBytes, content) == Base::CBoundedRead::kTooLarge) {
    content.clear();
    Base::LogFileTooLarge(Utf8PathToWide(path), kMaxIniBytes);
  }

  std::string section;
  std::string line;
  size_t lines_read = 0;
  while (ReadLine(line)) {
    ++lines_read;
    if (line[0] == '[') {
      size_t close = line.find(']');
      section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      sections[section];
    } else {
      ParseLine(section, std::move(line));
    }
  }
  valid = !sections.empty();
  ReportUnreadText(path, lines_read + 1);
}

bool CIniReader::ReadLine(std::string& line) {
  size_t end = content.find('\n', cursor);
  if (end == std::string::npos) return false;
  line.assign(content, cursor, end - cursor);
  // An empty line ends the text; the cursor stays on its line feed so that Load can tell
  // this stop from the end of the text.
  if (line.empty()) return false;
  cursor = end + 1;
  return true;
}

void CIniReader::ReportUnreadText(const char* path, size_t stopped_at_line) const {
  if (cursor >= content.size()) return;
  if (content[cursor] == '\n') {
    // Only further line feeds after the empty line lose nothing.
    if (content.find_first_not_of('\n', cursor) == std::string::npos) return;
    CLogStream<LOG_ERROR>() << L"config file[" << Utf8PathToWide(path)
                            << L"] parse ended at empty line["
                            << static_cast<unsigned long>(stopped_at_line)
                            << L"], the rest is not read\n";
  } else {
    CLogStream<LOG_ERROR>() << L"config file[" << Utf8PathToWide(path) << L"] last line["
                            << static_cast<unsigned long>(stopped_at_line)
                            << L"] has no line feed and is not read\n";
  }
}

void CIniReader::ParseLine(const std::string& section, std::string line) {
  CutComment(line);
  if (line.empty()) return;
  size_t equals = line.find('=');
  if (equals == std::string::npos) return;
  std::string key = line.substr(0, equals);
  std::string value = line.substr(equals + 1);
  Trim(key);
  Trim(value);
  // emplace keeps an existing key's first value.
  sections[section].emplace(std::move(key), std::move(value));
}

void CIniReader::Trim(std::string& text) {
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && IsBlank(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
}

void CIniReader::CutComment(std::string& text) {
  size_t comment = text.find_first_of("#;");
  if (comment != std::string::npos) text.erase(comment);
}

std::string CIniReader::GetString(const std::string& section, const std::string& key) const {
  auto found_section = sections.find(section);
  if (found_section == sections.end()) return std::string();
  auto found_key = found_section->second.find(key);
  return found_key == found_section->second.end() ? std::string() : found_key->second;
}

int64_t CIniReader::GetInt(const std::string& section, const std::string& key) const {
  const std::string value = GetString(section, key);
  size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  const bool negative = i < value.size() && value[i] == '-';
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) ++i;
  if (i == value.size() || !IsDigit(value[i])) return -1;
  // Accumulated as a magnitude, whose limit is one larger for a negative number.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t magnitude = 0;
  for (; i < value.size() && IsDigit(value[i]); ++i) {
    const uint64_t digit = uint64_t(value[i] - '0');
    if (magnitude > (limit - digit) / 10) return -1;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return int64_t(magnitude);
  return magnitude == limit ? INT64_MIN : -int64_t(magnitude);
}
