// The language texts of the virus-class table and the part that its classes and mobile sub-classes
// share.
#ifndef SCAN_VIRUS_CLASS_VIRUS_CLASS_TEXTS_H_
#define SCAN_VIRUS_CLASS_VIRUS_CLASS_TEXTS_H_

#include <cstdint>
#include <map>
#include <string>

#include "nrx_xml.h"

namespace VirusClass {

// Language id ("en-us", "zh-cn", ...) to text.
using LanguageTexts = std::map<std::wstring, std::wstring>;

// The text for `language`; null when there is none.
const std::wstring* TextIn(const LanguageTexts& texts, const std::wstring& language);

// What a class and a mobile sub-class both hold: the "name" attribute and the class-name and risk
// texts. Read-only once loaded, so safe for concurrent use.
class CLanguageTextItem {
 public:
  std::wstring name;
  LanguageTexts classNames;
  LanguageTexts risks;

  // Reads what both kinds of class have: attributes "defineid" (a decimal integer, into
  // `define_id`) and "name", children "classname" and "risk" (language texts). False when any is
  // missing or malformed. May throw std::bad_alloc.
  bool ParseNameAndTexts(INrxXmlNode* node, int32_t& define_id);
  // Reads the "language" children (attributes "id" and "text") of `element` into `texts`; a
  // repeated id keeps its first text. False for a null element, one without "language" children, a
  // "language" lacking "id" or "text", or when `texts` stays empty. May throw std::bad_alloc.
  static bool ParseLanguageTexts(INrxXmlNode* element, LanguageTexts& texts);
};

}  // namespace VirusClass

#endif  // SCAN_VIRUS_CLASS_VIRUS_CLASS_TEXTS_H_
