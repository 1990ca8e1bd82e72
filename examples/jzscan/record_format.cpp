#include "record_format.h"

#include "json_text.h"
#include "path_display.h"

namespace jzscan {

Outcome OutcomeOf(const ScanResultRecord& record) {
  if (record.detected) return Outcome::kFound;
  return record.errorCode == JZ_STATUS_SUCCESS ? Outcome::kClean : Outcome::kError;
}

std::string TextLine(const std::string& path, const ScanResultRecord& record) {
  std::string line = DisplayPath(path) + ": ";
  switch (OutcomeOf(record)) {
    case Outcome::kClean:
      line += "OK";
      break;
    case Outcome::kFound:
      if (record.virusName != nullptr) line += std::string(record.virusName) + " ";
      line += "FOUND";
      break;
    case Outcome::kError:
      line += std::string("ERROR ") + GetErrorString(record.errorCode);
      break;
  }
  return line + "\n";
}

std::string JsonLine(const std::string& path, const ScanResultRecord& record,
                     const std::string& extra) {
  std::string line = "{\"path\":";
  AppendJsonString(line, DisplayPath(path).c_str());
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
  line += ",\"scanner_id\":" + std::to_string(record.scannerId) + extra + "}\n";
  return line;
}

}  // namespace jzscan
