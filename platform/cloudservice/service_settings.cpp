/*
 * Reads a query's time limit and journal path from a small line-based file. The reader locates the
 * folder and loads the whole text; the parser starts from the defaults and overwrites a field when
 * a line gives a usable value, so a later line wins over an earlier one.
 */
#include "service_settings.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "sdk_root.h"

namespace cloudservice {

namespace {

std::string Trimmed(const std::string& text) {
  // Stripping '\r' lets files with CRLF line ends parse alike.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ParseTimeout(const std::string& text, uint32_t* timeout_ms) {
  // Five digits give at most 99999, so the sum cannot overflow before the range check.
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + static_cast<uint32_t>(digit - '0');
  }
  if (value == 0 || value > kMaxTimeoutMs) return false;
  *timeout_ms = value;
  return true;
}

}  // namespace

ServiceSettings ParseServiceSettings(const std::string& text, const std::string& conf_dir) {
  ServiceSettings settings;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, colon));
    const std::string value = Trimmed(line.substr(colon + 1));
    if (key == "timeout_ms") {
      // The result can be ignored, as a rejected value leaves the field untouched.
      ParseTimeout(value, &settings.timeout_ms);
    } else if (key == "journal" && !value.empty()) {
      settings.journal_path = value[0] == '/' ? value : conf_dir + value;
    }
  }
  return settings;
}

ServiceSettings ReadServiceSettings() {
  const std::string root = standin::SdkRoot();
  if (root.empty()) return ServiceSettings();
  const std::string conf_dir = root + "conf/";
  std::ifstream file(conf_dir + "cloudquery.cfg.yaml", std::ios::binary);
  // A file that did not open yields empty text, and so the defaults.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return ParseServiceSettings(text, conf_dir);
}

}  // namespace cloudservice
