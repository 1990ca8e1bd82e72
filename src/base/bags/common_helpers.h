// Small stateless helpers shared by the components above the base runtime.
#ifndef BASE_BAGS_COMMON_HELPERS_H_
#define BASE_BAGS_COMMON_HELPERS_H_

#include <cstdint>
#include <ctime>
#include <set>
#include <string>

#include "jz_scan_item.h"
#include "nrx_object.h"

// wcstol in base 10 (trailing text ignored); -1 for a null text.
long WcsToLong(const wchar_t* text);
// Parses an id text through the base library; false without it or for a bad text.
// REQUIRES: text is not null.
bool WStringToGuid(const wchar_t* text, IID* out);
// The pieces of `text` between separators, each once; a trailing separator adds no piece.
std::set<std::wstring> SplitToSet(const std::wstring& text, wchar_t separator);
// The item's "file_path"; empty when the item has no basic information or no path.
std::wstring GetScanItemFilePath(IJZScanItem* item);
// The same in UTF-8, in the path form: the bytes of the name, UTF-8 or not.
std::string GetScanItemFilePathUtf8(IJZScanItem* item);
// The local zone's standard offset east of UTC, in seconds.
int32_t GetUtcOffsetSeconds();
// "YYYY-MM-DDTHH:MM:SS" as local standard time; fields that do not parse count as 0.
// REQUIRES: text is not null.
time_t ParseTimeString(const char* text);
int GetErrno();
// Replaces the first occurrence of `needle` in `text` itself and answers a copy.
std::string ReplaceFirst(std::string& text, const std::string& needle,
                         const std::string& replacement);
std::wstring ReplaceFirst(std::wstring& text, const std::wstring& needle,
                          const std::wstring& replacement);
// Local time as "%F %X".
std::string FormatTimeString(time_t time);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower case.
std::string GuidToString(const IID& id);

#endif  // BASE_BAGS_COMMON_HELPERS_H_
