// The settings an engine reads from its "private" element of the engine profile.
#ifndef PLATFORM_ENGINES_PRIVATE_SETTINGS_H_
#define PLATFORM_ENGINES_PRIVATE_SETTINGS_H_

#include <cstdint>
#include <string>

#include "nrx_xml.h"

namespace engines {

struct PrivateSettings {
  std::string definitions_path;  // the engine's definitions file; empty for none
  std::string journal_path;      // empty: no journal
  uint32_t scan_delay_ms = 0;    // slept at the start of every scan call
  uint32_t handle_delay_ms = 0;  // slept before a handling call's final check of the name
};

// The longest scan delay accepted, ten minutes.
constexpr uint32_t kMaxScanDelayMs = 600000;

// Reads the attributes `definitions_attribute`, "journal", "scan_delay_ms" and
// "handle_delay_ms" (bounded as the scan delay) of `node`
// (null: an engine without settings). A relative file name is taken from the SDK root's
// "conf/" directory. False for a file name that cannot be placed (not UTF-8 convertible, or
// relative while NRX_SDKROOTPATH is unset) and for a delay that is not a decimal number of
// at most kMaxScanDelayMs.
bool ReadPrivateSettings(INrxXmlNode* node, const wchar_t* definitions_attribute,
                         PrivateSettings* settings);

}  // namespace engines

#endif  // PLATFORM_ENGINES_PRIVATE_SETTINGS_H_
