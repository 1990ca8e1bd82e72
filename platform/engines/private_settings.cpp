/*
 * Turns the text attributes of one XML node into file paths and delays. Attribute folds absent and
 * empty values into null, which PlaceFile and ParseDelay accept as "not set", so a null node
 * passes through the same steps and yields empty paths and zero delays.
 */
#include "private_settings.h"

#include <cwchar>

#include "code_set_convert.h"
#include "sdk_root.h"

namespace engines {

namespace {

// The attribute's value of `attributes`, or null when it is absent or empty.
const wchar_t* Attribute(INrxXmlAttributes* attributes, const wchar_t* name) {
  const wchar_t* value = attributes == nullptr ? nullptr : attributes->GetAttribute(name);
  return value == nullptr || *value == L'\0' ? nullptr : value;
}

// The file a name given in the profile stands for, into `path`; nothing for no name.
bool PlaceFile(const wchar_t* name, std::string* path) {
  path->clear();
  if (name == nullptr) return true;
  std::string utf8;
  if (!standin::WideToUtf8(name, &utf8)) return false;
  if (utf8[0] == '/') {
    *path = utf8;
    return true;
  }
  // The root is joined to "conf/" as it stands, so it has to end with a slash.
  const std::string root = standin::SdkRoot();
  if (root.empty()) return false;
  *path = root + "conf/" + utf8;
  return true;
}

bool ParseDelay(const wchar_t* text, uint32_t* delay_ms) {
  *delay_ms = 0;
  if (text == nullptr) return true;
  uint64_t value = 0;
  for (const wchar_t* digit = text; *digit != L'\0'; ++digit) {
    if (*digit < L'0' || *digit > L'9') return false;
    value = value * 10 + static_cast<uint64_t>(*digit - L'0');
    // Checked after every digit, which keeps the value far too small to overflow: "600001" reaches
    // 60000, then 600001, and is refused.
    if (value > kMaxScanDelayMs) return false;
  }
  *delay_ms = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool ReadPrivateSettings(INrxXmlNode* node, const wchar_t* definitions_attribute,
                         PrivateSettings* settings) {
  INrxXmlAttributes* attributes = nullptr;
  if (node != nullptr && node->QueryInterface(IID_INrxXmlAttributes,
                                              reinterpret_cast<void**>(&attributes)) != NRX_S_OK) {
    attributes = nullptr;
  }
  // Reading ends at the first bad attribute, so on false the settings may be partly filled.
  const bool read =
      PlaceFile(Attribute(attributes, definitions_attribute), &settings->definitions_path) &&
      PlaceFile(Attribute(attributes, L"journal"), &settings->journal_path) &&
      ParseDelay(Attribute(attributes, L"scan_delay_ms"), &settings->scan_delay_ms) &&
      ParseDelay(Attribute(attributes, L"handle_delay_ms"), &settings->handle_delay_ms);
  if (attributes != nullptr) attributes->Release();
  return read;
}

}  // namespace engines
