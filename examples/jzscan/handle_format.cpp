/*
 * Turns a record's handling outcome into text lines or into a fragment of a JSON object. Both
 * forms go through the first subCount sub-results, skip null entries and take the status texts
 * from GetErrorString.
 */
#include "handle_format.h"

#include "json_text.h"
#include "path_display.h"

namespace jzscan {

bool IsHandled(const ScanResultRecord& record) {
  return record.handleStatus == JZ_STATUS_HANDLE_SUCCESS;
}

std::string HandleTextLines(const std::string& path, ScanResultRecord& record) {
  const std::string shown = DisplayPath(path);
  std::string lines = shown + (IsHandled(record) ? ": HANDLED " : ": NOT HANDLED ") +
                      GetErrorString(record.handleStatus) + "\n";
  SubResultRecord** members = ScanResultRecordSubResults(&record);
  for (uint32_t index = 0; index < record.subCount; ++index) {
    const SubResultRecord* member = members[index];
    if (member == nullptr) continue;
    // A null name shows as empty brackets, because appending a null pointer to a string is
    // undefined.
    lines += shown + " [" + (member->fileName != nullptr ? member->fileName : "") +
             "]: " + GetErrorString(member->status) + "\n";
  }
  return lines;
}

// The result starts with a comma and closes only the array, so the caller's object must already
// have a member and still needs its closing brace.
std::string HandleJsonMembers(ScanResultRecord& record) {
  std::string text =
      ",\"handle_status\":" + std::to_string(record.handleStatus) + ",\"handle_status_text\":";
  AppendJsonString(text, GetErrorString(record.handleStatus));
  text += ",\"members\":[";
  SubResultRecord** members = ScanResultRecordSubResults(&record);
  bool first = true;
  for (uint32_t index = 0; index < record.subCount; ++index) {
    const SubResultRecord* member = members[index];
    if (member == nullptr) continue;
    // The comma depends on `first`, not on `index`: if members[0] is null, members[1] is the first
    // one written and must go without it.
    text += first ? "{\"name\":" : ",{\"name\":";
    first = false;
    AppendJsonString(text, member->fileName);
    text += ",\"virus_name\":";
    AppendJsonString(text, member->virusName);
    text += ",\"main_name\":";
    AppendJsonString(text, member->mainName);
    text += ",\"status\":" + std::to_string(member->status) + ",\"status_text\":";
    AppendJsonString(text, GetErrorString(member->status));
    text += "}";
  }
  return text + "]";
}

}  // namespace jzscan
