// The stand-in cloud service's own settings file, "cloudquery.cfg.yaml" in the SDK root's
// "conf/" folder: "key: value" lines; other lines and unknown keys are passed over.
#ifndef PLATFORM_CLOUDSERVICE_SERVICE_SETTINGS_H_
#define PLATFORM_CLOUDSERVICE_SERVICE_SETTINGS_H_

#include <cstdint>
#include <string>

namespace cloudservice {

struct ServiceSettings {
  uint32_t timeout_ms = 3000;  // the one time limit of a query, over all its steps
  std::string journal_path;    // empty: no journal
};

// The longest time limit accepted, one minute.
constexpr uint32_t kMaxTimeoutMs = 60000;

// Settings from the text of the file. "timeout_ms" takes a decimal number from 1 to
// kMaxTimeoutMs (anything else keeps the default); "journal" a file name, taken from
// `conf_dir` when it is relative.
ServiceSettings ParseServiceSettings(const std::string& text, const std::string& conf_dir);

// The file's settings; the defaults when NRX_SDKROOTPATH is unset or the file is missing.
ServiceSettings ReadServiceSettings();

}  // namespace cloudservice

#endif  // PLATFORM_CLOUDSERVICE_SERVICE_SETTINGS_H_
