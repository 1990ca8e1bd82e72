// Reader of the INI configuration file: section headers and key lines, kept in memory.
#ifndef BASE_CONFIG_INI_READER_H_
#define BASE_CONFIG_INI_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

// Reads one file into memory and answers look-ups by section and key. Names and values are
// bytes, compared exactly (case-sensitive); no character set is converted. The rules:
// - "[name]" starts a section (the name is not trimmed; a missing "]" takes the rest of the
//   line); any other line is "key = value" in the current section, "#" or ";" starting a
//   comment; space, tab and carriage return around key and value are trimmed;
// - the first empty line ends the parse, and a last line with no line feed is not read
//   (both are logged at LOG_ERROR when they leave text unread);
// - the first value of a key in a section wins.
// Loaded once, then read-only; used by one thread.
class CIniReader {
 public:
  CIniReader() = default;
  CIniReader(const CIniReader&) = delete;
  CIniReader& operator=(const CIniReader&) = delete;

  // Reads and parses the file, opened for reading only. A file that cannot be opened, one
  // that is not a regular file (a FIFO or a device is never waited on) and one larger than
  // 1 MiB (logged at LOG_ERROR with its path and the limit) give no section; a read error
  // ends the text where it occurs. Call once per reader.
  void Load(const char* path);
  // True after Load when at least one section was found (key lines before any header make
  // the section with the empty name).
  bool IsValid() const { return valid; }

  // The value, or an empty string when the section or key is absent.
  std::string GetString(const std::string& section, const std::string& key) const;
  // The value's leading decimal number (white space, an optional sign, then digits; the
  // rest is ignored, so "12abc" is 12 and "0x10" is 0). -1 when the value is empty, holds
  // no digits at its start, or its number lies outside the 64-bit range. Never throws.
  int64_t GetInt(const std::string& section, const std::string& key) const;

 private:
  using Section = std::unordered_map<std::string, std::string>;

  // The next line without its line feed; false at an empty line or when no line feed
  // follows the cursor.
  bool ReadLine(std::string& line);
  void ParseLine(const std::string& section, std::string line);
  static void Trim(std::string& text);
  static void CutComment(std::string& text);
  // Logs where and why the parse left text unread, if it did.
  void ReportUnreadText(const char* path, size_t stopped_at_line) const;

  size_t cursor = 0;    // offset in content where the next line starts
  std::string content;  // every byte read from the file
  bool valid = false;
  std::unordered_map<std::string, Section> sections;
};

#endif  // BASE_CONFIG_INI_READER_H_
