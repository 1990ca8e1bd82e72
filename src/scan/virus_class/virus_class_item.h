// One class of the virus-class table.
#ifndef SCAN_VIRUS_CLASS_VIRUS_CLASS_ITEM_H_
#define SCAN_VIRUS_CLASS_VIRUS_CLASS_ITEM_H_

#include <cstdint>
#include <map>

#include "jz_bundle.h"
#include "nrx_xml.h"
#include "scan/virus_class/scanner_item.h"
#include "scan/virus_class/virus_class_texts.h"

namespace VirusClass {

// A "class" element of "virusclasses": its id (0 marks a default class), main name, texts, rule
// groups by engine id, and whether its name is a mobile prefix. Read-only once loaded, so safe for
// concurrent use.
class CVirusClassItem : public CLanguageTextItem {
 public:
  int32_t id = -1;
  LanguageTexts describes;
  std::map<int32_t, CScannerItem> rules;
  bool mobile = false;

  // Reads the "class" element `node`: attributes "defineid" (a decimal integer) and "name",
  // children "classname", "risk", "describe" (language texts) and "matchrules", and whether a
  // "mobilevirus" child exists. False when anything required is missing or malformed. May throw
  // std::bad_alloc.
  bool Parse(INrxXmlNode* node);
  // Reads the "item" children of `matchrules` into `rules`; an item missing an attribute or with an
  // unknown "type" or "match" is skipped. True without items; false when every item is skipped or a
  // "scannerid" is not a decimal integer.
  bool ParseMatchRules(INrxXmlNode* matchrules);
  // True when the bundle's "scanner_id" has a rule group here and that group matches.
  bool Matches(IASBundle* bundle) const;
};

}  // namespace VirusClass

#endif  // SCAN_VIRUS_CLASS_VIRUS_CLASS_ITEM_H_
