// One mobile sub-class of the virus-class table.
#ifndef SCAN_VIRUS_CLASS_VIRUS_SUB_ITEM_H_
#define SCAN_VIRUS_CLASS_VIRUS_SUB_ITEM_H_

#include "nrx_xml.h"
#include "scan/virus_class/virus_class_texts.h"

namespace VirusClass {

// A "class" element of "mobilevirusclasses": the sub-name it stands for and the risk and class-name
// texts it gives a mobile detection. Read-only once loaded, so safe for concurrent use.
class CVirusSubItem : public CLanguageTextItem {
 public:
  // Reads the element `node`: attributes "defineid" (a decimal integer, not kept) and "name",
  // children "risk" and "classname" (language texts). False when anything required is missing or
  // malformed. May throw std::bad_alloc.
  bool Parse(INrxXmlNode* node);
};

}  // namespace VirusClass

#endif  // SCAN_VIRUS_CLASS_VIRUS_SUB_ITEM_H_
