/*
 * Small independent helpers that convert numbers, GUIDs and times, split and edit text, and read a
 * scan item's path from its property bag. They keep no state between calls.
 */
#include "base/bags/common_helpers.h"

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <iomanip>
#include <sstream>

#include "base/bags/bundle_accessors.h"
#include "base/loader/module_object.h"
#include "base/loader/utils_helper.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"

// Reads decimal digits up to the first character that does not fit, so L"12ab" gives 12. Text
// without a number gives 0, while null gives -1.
long WcsToLong(const wchar_t* text) {
  return text == nullptr ? -1 : std::wcstol(text, nullptr, 10);
}

// The parsing is done by the base module's INrxUtils; without it the answer is false and out is
// untouched. The text must not be null, as its length is taken.
bool WStringToGuid(const wchar_t* text, IID* out) {
  NrxBase::CModuleObject module(NRX_MODULE_BASE);
  _nrx_smart_ptr_t<INrxUtils> utils(module);
  if (!utils) return false;
  return NrxBase::TextToGuid(utils, text, static_cast<int>(std::wcslen(text)), out);
}

// Duplicates merge and the order is sorted: L"b,a,,b" gives an empty piece, L"a" and L"b". A
// separator at the very end adds no empty piece, and empty text gives an empty set.
std::set<std::wstring> SplitToSet(const std::wstring& text, wchar_t separator) {
  std::set<std::wstring> pieces;
  size_t position = 0;
  while (position < text.size()) {
    size_t found = text.find(separator, position);
    pieces.insert(text.substr(position, found == std::wstring::npos ? found : found - position));
    if (found == std::wstring::npos) break;
    position = found + 1;
  }
  return pieces;
}

// The path stays empty when the item has no basic info or the bag has no such text. The item
// itself must not be null.
std::wstring GetScanItemFilePath(IJZScanItem* item) {
  std::wstring path;
  _nrx_smart_ptr_t<IASBundle> basic_info;
  item->GetBasicInfo(basic_info.ReleaseAndGetAddressOf());
  if (basic_info) ReadBundleWString(basic_info, item_keys::kFilePath, path);
  return path;
}

std::string GetScanItemFilePathUtf8(IJZScanItem* item) {
  return WidePathToUtf8(GetScanItemFilePath(item).c_str());
}

// Reads the local clock fields once as UTC and once as local time; the difference is the offset,
// positive east of UTC. The call order matters: with the daylight flag cleared, a UTC+1 zone gives
// 3600 in summer too.
int32_t GetUtcOffsetSeconds() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  time_t as_utc = timegm(&local);  // clears the daylight flag that mktime reads next
  time_t as_local = mktime(&local);
  return static_cast<int32_t>(as_utc - as_local);
}

// The format carries no zone, so the fields are taken as local time, with the daylight flag at 0.
time_t ParseTimeString(const char* text) {
  std::istringstream stream(text);
  tm fields{};
  stream >> std::get_time(&fields, "%Y-%m-%dT%H:%M:%S");
  return mktime(&fields);
}

// Call it right after the failing call, since later library calls may overwrite errno.
int GetErrno() { return errno; }

namespace {

// Changes the caller's text in place and also returns a copy of it. Only the first match is
// replaced; an empty needle matches at position 0, which puts the replacement in front.
template <class Text>
Text ReplaceFirstOf(Text& text, const Text& needle, const Text& replacement) {
  if (text.empty()) return text;
  size_t found = text.find(needle);
  if (found != Text::npos) text.replace(found, needle.size(), replacement);
  return text;
}

}  // namespace

std::string ReplaceFirst(std::string& text, const std::string& needle,
                         const std::string& replacement) {
  return ReplaceFirstOf(text, needle, replacement);
}

std::wstring ReplaceFirst(std::wstring& text, const std::wstring& needle,
                          const std::wstring& replacement) {
  return ReplaceFirstOf(text, needle, replacement);
}

std::string FormatTimeString(time_t time) {
  tm local{};
  localtime_r(&time, &local);
  std::ostringstream stream;
  // %X follows the stream's locale, so the time part can vary with the global locale, unlike the
  // %F date.
  stream << std::put_time(&local, "%F %X");
  return stream.str();
}

std::string GuidToString(const IID& id) {
  // Holds 32 hex digits, 4 dashes, 2 braces and the NUL.
  char text[39];
  std::snprintf(text, sizeof(text), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", id.data1,
                id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4],
                id.data4[5], id.data4[6], id.data4[7]);
  return text;
}
