/*
 * Turns one result record into a line of text or a JSON object, for files and for processes. The
 * text forms branch on OutcomeOf, so a detection wins over an error code there; the JSON forms
 * write the code and the detected flag side by side. Both JSON forms write their own opening
 * members and share AppendRecordMembers for the rest and the closing brace. Nothing here prints or
 * frees the record.
 */
#include "record_format.h"

#include "json_text.h"
#include "path_display.h"

namespace jzscan {

Outcome OutcomeOf(const ScanResultRecord& record) {
  if (record.detected) return Outcome::kFound;
  return record.errorCode == JZ_STATUS_SUCCESS ? Outcome::kClean : Outcome::kError;
}

std::string TextLine(const std::string& path, const ScanResultRecord& record,
                     const std::string& cause) {
  std::string line = DisplayPath(path) + ": ";
  switch (OutcomeOf(record)) {
    case Outcome::kClean:
      line += "OK";
      break;
    case Outcome::kFound:
      // A detection without a name still gets its line: "a.com: FOUND" instead of "a.com: NAME
      // FOUND".
      if (record.virusName != nullptr) line += std::string(record.virusName) + " ";
      line += "FOUND";
      break;
    case Outcome::kError:
      line += std::string("ERROR ") + GetErrorString(record.errorCode);
      if (!cause.empty()) line += " (" + cause + ")";
      break;
  }
  return line + "\n";
}

namespace {

// Building a std::string from a null pointer is undefined, so absent texts become empty here.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The module a process was found in; null when the record names none.
const char* ModuleOf(const ScanResultRecord& record) {
  // GetProperty takes a non-const record, hence the cast.
  return record.GetProperty(const_cast<ScanResultRecord*>(&record), "jz_p_mname");
}

// The members of JsonLine's object after "path" and its value, then `extra`, closing it.
void AppendRecordMembers(std::string& line, const ScanResultRecord& record,
                         const std::string& extra) {
  // The leading comma relies on the caller having written at least one member already; an error
  // code of 5 gives ,"status":5 here.
  line += ",\"status\":" + std::to_string(record.errorCode) + ",\"status_text\":";
  AppendJsonString(line, GetErrorString(record.errorCode));
  line += record.detected ? ",\"detected\":true" : ",\"detected\":false";
  line += ",\"virus_name\":";
  AppendJsonString(line, record.virusName);
  line += ",\"main_name\":";
  AppendJsonString(line, record.mainName);
  line += ",\"md5\":";
  AppendJsonString(line, record.fileMd5);
  line += ",\"sha1\":";
  AppendJsonString(line, record.fileSha1);
  // `extra` goes in verbatim before the brace, so it must be empty or start with a comma and be
  // valid JSON already.
  line += ",\"scanner_id\":" + std::to_string(record.scannerId) + extra + "}\n";
}

}  // namespace

std::string JsonLine(const std::string& path, const ScanResultRecord& record,
                     const std::string& extra) {
  std::string line = "{\"path\":";
  AppendJsonString(line, DisplayPath(path).c_str());
  AppendRecordMembers(line, record, extra);
  return line;
}

std::string ProcessTextLine(const std::string& pid, const ScanResultRecord& record) {
  std::string line = "pid " + pid;
  const Outcome outcome = OutcomeOf(record);
  // An absent image path leaves empty parentheses, as in "pid 42 (): OK"; an error line has no
  // parentheses at all, as in "pid 42: ERROR ...".
  if (outcome != Outcome::kError) line += " (" + DisplayPath(Text(record.filePath)) + ")";
  switch (outcome) {
    case Outcome::kClean:
      line += ": OK";
      break;
    case Outcome::kFound:
      line += ": ";
      if (record.virusName != nullptr) line += std::string(record.virusName) + " ";
      line += "FOUND in " + DisplayPath(Text(ModuleOf(record)));
      break;
    case Outcome::kError:
      line += std::string(": ERROR ") + GetErrorString(record.errorCode);
      break;
  }
  return line + "\n";
}

std::string ProcessJsonLine(const std::string& pid, const ScanResultRecord& record) {
  std::string line = "{\"path\":";
  // The temporary string from DisplayPath lives until the end of the full expression, so its
  // c_str() stays valid during the call. A null path is passed on as null, unlike in the text
  // form, which shows it as empty.
  AppendJsonString(line,
                   record.filePath != nullptr ? DisplayPath(record.filePath).c_str() : nullptr);
  // The id is written without quotes, so it must be a plain decimal number for the line to be
  // valid JSON.
  line += ",\"pid\":" + pid + ",\"module\":";
  const char* module = ModuleOf(record);
  AppendJsonString(line, module != nullptr ? DisplayPath(module).c_str() : nullptr);
  AppendRecordMembers(line, record, "");
  return line;
}

}  // namespace jzscan
