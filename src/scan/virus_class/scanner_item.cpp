#include "scan/virus_class/scanner_item.h"

#include <string>

#include "base/bags/bundle_accessors.h"

namespace VirusClass {

namespace {

// The value a rule compares: an int32 takes part only when it is 0 or more, as its decimal text; an
// absent key gives the empty text, which never matches.
std::wstring RuleValue(const _tagMatchItem& rule, IASBundle* bundle) {
  if (rule.fieldType == kFieldTypeInt) {
    const int32_t number = GetBundleInt32(bundle, rule.field.c_str(), -1);
    return number >= 0 ? std::to_wstring(number) : std::wstring();
  }
  return GetBundleWString(bundle, rule.field.c_str(), L"");
}

}  // namespace

bool CScannerItem::Match(IASBundle* bundle) const {
  for (const _tagMatchItem& rule : matchItems)
    if (MatchValue(rule, RuleValue(rule, bundle))) return true;
  return false;
}

}  // namespace VirusClass
