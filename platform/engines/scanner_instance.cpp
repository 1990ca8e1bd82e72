/*
 * Turns a borrower's textual properties into a ScanControl and passes it with each scan or handle
 * call to the engine's detector. Each such call takes its own shared hold on the core's current
 * set-up, so the detector in use lives until the call returns even if the engine publishes
 * another. Exceptions from the detector end here as result codes. Properties last from call to
 * call until ResetProperties.
 */
#include "scanner_instance.h"

#include <chrono>
#include <cwchar>
#include <thread>
#include <vector>

#include "journal.h"

namespace engines {

namespace {

// Keys whose value is an address passed as a text pointer; journaling it as text would read
// whatever lies there as characters.
bool IsAddressProperty(const wchar_t* key) {
  return std::wcscmp(key, JZ_PROP_CONTROL_STATE) == 0 ||
         std::wcscmp(key, JZ_PROP_FILE_TYPE_JUDGE) == 0;
}

// Only the exact text "1" switches on; null, "0" and "true" switch off.
bool IsOn(const wchar_t* value) { return value != nullptr && std::wcscmp(value, L"1") == 0; }

}  // namespace

HRESULT ScannerInstance::SetProperty(const wchar_t* key, const wchar_t* value) {
  if (key == nullptr) return NRX_E_INVALIDARG;
  if (core_->Journaling()) {
    try {
      // An address is journaled only as present or not: its value means nothing to a reader.
      const std::string shown =
          IsAddressProperty(key) ? (value == nullptr ? "null" : "set") : JournalText(value);
      core_->Journal("property", JournalText(key) + "=" + shown);
    } catch (...) {
      // The journal line is lost; the property is still taken.
    }
  }
  if (std::wcscmp(key, JZ_PROP_CONTROL_STATE) == 0) {
    using StatePointer = std::shared_ptr<JzMainEngineKey::_JzControlState>;
    // The value is the address of a shared_ptr, not text. Copying that shared_ptr keeps the state
    // alive for later scans even after the caller's own is gone.
    control_.control_state =
        value == nullptr ? nullptr : *reinterpret_cast<const StatePointer*>(value);
  } else if (std::wcscmp(key, JZ_PROP_PACKAGE_CONTINUE) == 0) {
    control_.package_continue = IsOn(value);
  } else if (std::wcscmp(key, JZ_PROP_ONLY_REPAIR) == 0) {
    control_.only_repair = IsOn(value);
  } else if (std::wcscmp(key, JZ_PROP_HANDLE_BY_PATH) == 0) {
    control_.handle_by_path = IsOn(value);
  }
  // Unrecognised keys are accepted too and change nothing.
  return NRX_S_OK;
}

HRESULT ScannerInstance::Scan(IJZScanItem** items, int32_t count) {
  try {
    core_->Journal("scan", std::to_string(count));
    if (items == nullptr || count <= 0) return NRX_E_INVALIDARG;
    const std::shared_ptr<const EngineSetup> setup = core_->setup();
    if (setup == nullptr) return NRX_E_FAIL;  // not initialised
    // Closes gaps in the list: {a, null, b} reaches the detector as two items.
    std::vector<IJZScanItem*> present;
    for (int32_t i = 0; i < count; ++i) {
      if (items[i] != nullptr) present.push_back(items[i]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(setup->settings.scan_delay_ms));
    return setup->detector->Scan(present.data(), static_cast<int32_t>(present.size()), core_->id(),
                                 control_);
  } catch (...) {
    return NRX_E_FAIL;  // nothing may throw across the module's boundary
  }
}

int32_t ScannerInstance::Handle(IJZScanItem** items, uint32_t count) {
  try {
    const std::shared_ptr<const EngineSetup> setup = core_->setup();
    if (items == nullptr || count != 1 || items[0] == nullptr || setup == nullptr) {
      core_->Journal("handle", "- refused no item");
      return 2;
    }
    return setup->detector->Handle(
        items[0], core_->id(), control_, setup->settings.handle_delay_ms,
        [this](const std::string& detail) { core_->Journal("handle", detail); });
  } catch (...) {
    return 2;  // nothing may throw across the module's boundary
  }
}

}  // namespace engines
