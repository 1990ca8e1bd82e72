/*
 * Reads the name, id and language texts common to classes and mobile sub-classes, and looks texts
 * up by language. ParseNameAndTexts fills both maps through ParseLanguageTexts and sets the id and
 * name last. A failure can leave some texts behind, so the caller must discard the item.
 */
#include "scan/virus_class/virus_class_texts.h"

#include <optional>

#include "base/bags/xml_accessors.h"
#include "hullapi/hullapi_string.h"

namespace VirusClass {

// The lookup is exact: "zh-CN" does not find "zh-cn". The pointer refers into the map and lasts
// only while that entry does.
const std::wstring* TextIn(const LanguageTexts& texts, const std::wstring& language) {
  const auto found = texts.find(language);
  return found != texts.end() ? &found->second : nullptr;
}

bool CLanguageTextItem::ParseNameAndTexts(INrxXmlNode* node, int32_t& define_id) {
  if (node == nullptr) return false;
  CXmlElementReader element{_nrx_smart_ptr_t<INrxXmlElement>(node)};
  const wchar_t* id_text = element.GetAttribute(L"defineid");
  const wchar_t* name_text = element.GetAttribute(L"name");
  if (id_text == nullptr || name_text == nullptr) return false;
  // An id that is not a decimal integer fails the class like any other defect.
  const std::optional<int> id = WcsToInt(id_text);
  if (!id) return false;
  // A missing child arrives as null and fails inside ParseLanguageTexts, so it needs no test here.
  if (!ParseLanguageTexts(RequireXmlNode(node, L"classname"), classNames) ||
      !ParseLanguageTexts(RequireXmlNode(node, L"risk"), risks)) {
    return false;
  }
  define_id = *id;
  name = name_text;
  return true;
}

bool CLanguageTextItem::ParseLanguageTexts(INrxXmlNode* element, LanguageTexts& texts) {
  if (element == nullptr) return false;
  _nrx_smart_ptr_t<INrxXmlNodeList> languages = RequireXmlNodes(element, L"language");
  if (!languages) return false;
  const int count = GetXmlNodeCount(languages);
  for (int index = 0; index < count; ++index) {
    _nrx_smart_ptr_t<INrxXmlNode> node = GetXmlNodeItem(languages, static_cast<uint32_t>(index));
    if (!node) return false;
    CXmlElementReader language{_nrx_smart_ptr_t<INrxXmlElement>(node)};
    const wchar_t* id = language.GetAttribute(L"id");
    const wchar_t* text = language.GetAttribute(L"text");
    if (id == nullptr || text == nullptr) return false;
    texts.emplace(id, text);  // keeps the first text of a repeated id
  }
  // A list of no elements skips the loop and fails here. The map is not cleared beforehand, so
  // this test relies on it starting empty.
  return !texts.empty();
}

}  // namespace VirusClass
