#include "scan/virus_class/virus_sub_item.h"

namespace VirusClass {

bool CVirusSubItem::Parse(INrxXmlNode* node) {
  int32_t define_id = -1;  // checked, not kept
  return ParseNameAndTexts(node, define_id);
}

}  // namespace VirusClass
