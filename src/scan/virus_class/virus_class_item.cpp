#include "scan/virus_class/virus_class_item.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bags/bundle_accessors.h"
#include "base/bags/xml_accessors.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"

namespace VirusClass {

namespace {

// The rule's attributes, all required; null for a missing one.
struct RuleAttributes {
  const wchar_t* scanner_id;
  const wchar_t* field;
  const wchar_t* type;
  const wchar_t* match;
  const wchar_t* value;

  bool Complete() const {
    return scanner_id != nullptr && field != nullptr && type != nullptr && match != nullptr &&
           value != nullptr;
  }
};

// "int" or "string" in any case; -1 for anything else.
int32_t FieldTypeOf(const wchar_t* type) {
  if (WcsICmp(type, L"int") == 0) return kFieldTypeInt;
  if (WcsICmp(type, L"string") == 0) return kFieldTypeString;
  return -1;
}

// "equal", "begin", "end", "contain" or "in" in any case; -1 for anything else.
int32_t MatchKindOf(const wchar_t* match) {
  static const wchar_t* const kKinds[] = {L"equal", L"begin", L"end", L"contain", L"in"};
  for (int32_t kind = kMatchEqual; kind <= kMatchIn; ++kind)
    if (WcsICmp(match, kKinds[kind]) == 0) return kind;
  return -1;
}

// The list of an "in" rule: the text cut at every ",", pieces kept as written; an empty piece
// between two commas or before a leading comma stays, a trailing comma adds nothing.
std::vector<std::wstring> SplitList(const std::wstring& text) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  for (size_t comma = text.find(L','); comma != std::wstring::npos;
       comma = text.find(L',', start)) {
    pieces.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

bool CVirusClassItem::Parse(INrxXmlNode* node) {
  int32_t define_id = -1;
  if (!ParseNameAndTexts(node, define_id) ||
      !ParseLanguageTexts(RequireXmlNode(node, L"describe"), describes)) {
    return false;
  }
  _nrx_smart_ptr_t<INrxXmlNode> matchrules = RequireXmlNode(node, L"matchrules");
  if (!matchrules || !ParseMatchRules(matchrules)) return false;
  id = define_id;
  mobile = static_cast<bool>(RequireXmlNode(node, L"mobilevirus"));
  return true;
}

bool CVirusClassItem::ParseMatchRules(INrxXmlNode* matchrules) {
  _nrx_smart_ptr_t<INrxXmlNodeList> items = RequireXmlNodes(matchrules, L"item");
  const int count = items ? GetXmlNodeCount(items) : 0;
  if (count == 0) return true;
  for (int index = 0; index < count; ++index) {
    // An item that the list counts but cannot hand over fails the class: skipping it would
    // load the class without one of its rules.
    _nrx_smart_ptr_t<INrxXmlNode> node = GetXmlNodeItem(items, static_cast<uint32_t>(index));
    if (!node) return false;
    CXmlElementReader item{_nrx_smart_ptr_t<INrxXmlElement>(node)};
    const RuleAttributes attributes{item.GetAttribute(L"scannerid"), item.GetAttribute(L"field"),
                                    item.GetAttribute(L"type"), item.GetAttribute(L"match"),
                                    item.GetAttribute(L"value")};
    if (!attributes.Complete()) continue;
    _tagMatchItem rule;
    rule.field = WToUtf8(attributes.field);
    rule.fieldType = FieldTypeOf(attributes.type);
    rule.matchKind = MatchKindOf(attributes.match);
    if (rule.fieldType < 0 || rule.matchKind < 0) continue;
    if (rule.matchKind == kMatchIn)
      rule.values = SplitList(attributes.value);
    else
      rule.value = attributes.value;
    // An engine id that is not a decimal integer fails the class, as a bad "defineid" does.
    const std::optional<int> scanner_id = WcsToInt(attributes.scanner_id);
    if (!scanner_id) return false;
    CScannerItem& group = rules[*scanner_id];
    group.scannerId = *scanner_id;
    group.matchItems.push_back(std::move(rule));
  }
  return !rules.empty();
}

bool CVirusClassItem::Matches(IASBundle* bundle) const {
  const auto group = rules.find(GetBundleInt32(bundle, item_keys::kScannerId, -1));
  return group != rules.end() && group->second.Match(bundle);
}

}  // namespace VirusClass
