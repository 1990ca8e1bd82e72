// What a scan call takes from the properties set on its instance.
#ifndef PLATFORM_ENGINES_SCAN_CONTROL_H_
#define PLATFORM_ENGINES_SCAN_CONTROL_H_

#include <memory>

#include "jz_scanner.h"

namespace engines {

struct ScanControl {
  // From "JzControlState"; null while the property is not set, and then nothing stops a scan.
  std::shared_ptr<JzMainEngineKey::_JzControlState> control_state;
  // "JzSetPackageContinue" is "1": every infected member of an archive is reported.
  bool package_continue = false;
  // "JzSetOnlyRepair" is "1": handling deletes nothing.
  bool only_repair = false;
  // "JzSetHandlleByPath" is "1": the item to handle is a path the engine scans itself.
  bool handle_by_path = false;

  bool Stopped() const {
    return control_state != nullptr &&
           control_state->state.load() == JzMainEngineKey::JZ_CONTROL_STATE_STOPPED;
  }
};

}  // namespace engines

#endif  // PLATFORM_ENGINES_SCAN_CONTROL_H_
