// The rules of one engine within a virus class.
#ifndef SCAN_VIRUS_CLASS_SCANNER_ITEM_H_
#define SCAN_VIRUS_CLASS_SCANNER_ITEM_H_

#include <cstdint>
#include <vector>

#include "jz_bundle.h"
#include "scan/virus_class/virus_class_match.h"

namespace VirusClass {

// The rule group of engine `scannerId`: the rules in document order, any one of which matching
// makes the group match. Read-only once its class is loaded, so safe for concurrent use.
class CScannerItem {
 public:
  int32_t scannerId = -1;
  std::vector<_tagMatchItem> matchItems;

  // True when a rule matches `bundle`, an engine's result bundle; the first match ends the test.
  bool Match(IASBundle* bundle) const;
};

}  // namespace VirusClass

#endif  // SCAN_VIRUS_CLASS_SCANNER_ITEM_H_
