// One rule of the virus-class table and the comparisons its kinds of match make.
#ifndef SCAN_VIRUS_CLASS_VIRUS_CLASS_MATCH_H_
#define SCAN_VIRUS_CLASS_VIRUS_CLASS_MATCH_H_

#include <cstdint>
#include <string>
#include <vector>

namespace VirusClass {

// How a rule reads its bundle value ("type").
constexpr int32_t kFieldTypeInt = 0;     // "int": an int32 of 0 or more, as decimal text
constexpr int32_t kFieldTypeString = 2;  // "string": a wide text

// How a rule compares ("match").
constexpr int32_t kMatchEqual = 0;    // "equal"
constexpr int32_t kMatchBegin = 1;    // "begin"
constexpr int32_t kMatchEnd = 2;      // "end"
constexpr int32_t kMatchContain = 3;  // "contain"
constexpr int32_t kMatchIn = 4;       // "in"

// One rule: a key of an engine's result bundle, how to read it and what it must match.
struct _tagMatchItem {
  int32_t fieldType = -1;
  int32_t matchKind = -1;
  std::string field;                 // the bundle key, UTF-8
  std::wstring value;                // the pattern of kinds "equal" to "contain"
  std::vector<std::wstring> values;  // the list of kind "in"
};

// "Ignoring case" folds A-Z to a-z and nothing else, so the answers never depend on the locale.

// Same length and equal ignoring case.
bool MatchEqualNoCase(const std::wstring& value, const std::wstring& pattern);
// The value is at least as long as the pattern and starts with it, ignoring case.
bool MatchBeginNoCase(const std::wstring& value, const std::wstring& pattern);
// The value is at least as long as the pattern and ends with it, ignoring case.
bool MatchEndNoCase(const std::wstring& value, const std::wstring& pattern);
// The pattern occurs in the value, case-sensitive; an empty pattern occurs in every value.
bool MatchContain(const std::wstring& value, const std::wstring& pattern);
// The list is not empty and one member equals the value ignoring case.
bool MatchInList(const std::wstring& value, const std::vector<std::wstring>& list);

// The rule's comparison of `value`; an empty value never matches.
bool MatchValue(const _tagMatchItem& rule, const std::wstring& value);

}  // namespace VirusClass

#endif  // SCAN_VIRUS_CLASS_VIRUS_CLASS_MATCH_H_
