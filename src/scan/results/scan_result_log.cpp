// The log line of a finished scan.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "api/result/error_code_string.h"
#include "base/logging/logger.h"
#include "hullapi/hullapi_string.h"
#include "scan/results/scan_result_helper.h"

namespace {

// The 64-bit code in lower-case hexadecimal without leading zeros.
std::string Hex(long code) {
  char text[17] = {};
  std::snprintf(text, sizeof text, "%" PRIx64, static_cast<uint64_t>(code));
  return text;
}

}  // namespace

void CScanResultHelper::LogResult(IJzResult* result) const {
  if (result == nullptr) return;
  try {
    CLogStream<LOG_INFO> log;
    // Nothing is composed or converted for a level that is off.
    if (!log.Enabled()) return;
    std::string line = std::string("File[") + result->GetFilePath() + "],md5[" +
                       result->GetFileMd5() + "],sha1[" + result->GetFileSha1() + "],";
    const long code = result->GetErrorCode();
    if (code != 0) {
      line += "errcode[0x" + Hex(code) + "],msg[" + ErrorCodeToString(code) + "]";
    } else if (result->IsDetected()) {
      line += std::string("virusName [") + result->GetVirusName() + "],scanner[" +
              std::to_string(result->GetScannerId()) + "]";
    } else {
      line += "[safe]";
    }
    // The path holds the bytes of the file's name, which need not be UTF-8.
    log << Utf8PathToWide(line.c_str()) + L"\n";
  } catch (...) {
    // A line that cannot be composed is not written; logging never fails a scan.
  }
}
