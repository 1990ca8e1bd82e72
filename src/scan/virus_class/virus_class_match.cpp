/*
 * Tests the text read for a rule against that rule's pattern or list. MatchValue picks the
 * comparison by the rule's kind, and the case-insensitive ones end in EqualNoCaseAt, which works
 * on a raw pointer and relies on its callers to check lengths first. No state is shared, so calls
 * need no order.
 */
#include "scan/virus_class/virus_class_match.h"

#include "hullapi/hullapi_string.h"

namespace VirusClass {

namespace {

// The characters of `value` from `offset` on, as many as `pattern` has, equal `pattern` ignoring
// case. REQUIRES: `value` has that many characters from `offset`.
bool EqualNoCaseAt(const std::wstring& value, size_t offset, const std::wstring& pattern) {
  return SafeWcsNICmp(value.c_str() + offset, pattern.c_str(), pattern.size()) == 0;
}

}  // namespace

bool MatchEqualNoCase(const std::wstring& value, const std::wstring& pattern) {
  // The comparison covers just the pattern's length, so without the size test "abcd" would equal
  // "abc".
  return value.size() == pattern.size() && EqualNoCaseAt(value, 0, pattern);
}

bool MatchBeginNoCase(const std::wstring& value, const std::wstring& pattern) {
  return value.size() >= pattern.size() && EqualNoCaseAt(value, 0, pattern);
}

bool MatchEndNoCase(const std::wstring& value, const std::wstring& pattern) {
  // The size test must come first because the unsigned subtraction would wrap for a longer
  // pattern. "Win32.Gen" (9) against ".gen" (4) compares from offset 5.
  return value.size() >= pattern.size() &&
         EqualNoCaseAt(value, value.size() - pattern.size(), pattern);
}

bool MatchContain(const std::wstring& value, const std::wstring& pattern) {
  return value.find(pattern) != std::wstring::npos;
}

bool MatchInList(const std::wstring& value, const std::vector<std::wstring>& list) {
  for (const std::wstring& member : list)
    if (MatchEqualNoCase(value, member)) return true;
  return false;
}

bool MatchValue(const _tagMatchItem& rule, const std::wstring& value) {
  // Without this, an absent key, read as empty text, would match an empty "contain" pattern or an
  // empty list member.
  if (value.empty()) return false;
  switch (rule.matchKind) {
    case kMatchEqual:
      return MatchEqualNoCase(value, rule.value);
    case kMatchBegin:
      return MatchBeginNoCase(value, rule.value);
    case kMatchEnd:
      return MatchEndNoCase(value, rule.value);
    case kMatchContain:
      return MatchContain(value, rule.value);
    case kMatchIn:
      return MatchInList(value, rule.values);
    default:
      return false;
  }
}

}  // namespace VirusClass
