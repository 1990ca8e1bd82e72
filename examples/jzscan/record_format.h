// How jzscan shows one answer of the library.
#ifndef EXAMPLES_JZSCAN_RECORD_FORMAT_H_
#define EXAMPLES_JZSCAN_RECORD_FORMAT_H_

#include <string>

#include "jzsdk/jzsdk.h"

namespace jzscan {

enum class Outcome { kClean, kFound, kError };

// A detection counts as found even when the scan also reported an error (it stopped
// part-way through a container, for instance): what was found must not be hidden.
Outcome OutcomeOf(const ScanResultRecord& record);

// "PATH: OK", "PATH: NAME FOUND" or "PATH: ERROR status-text", with a newline; a non-empty
// `cause` follows an error's text in parentheses. `path` is the item as jzscan named it (the
// record says "mem" for buffers), shown by DisplayPath.
std::string TextLine(const std::string& path, const ScanResultRecord& record,
                     const std::string& cause = "");

// One JSON object with a newline: path (shown by DisplayPath), status, status_text,
// detected, virus_name, main_name, md5, sha1 and scanner_id (absent texts are null), then
// `extra` (JSON members, each after a comma).
std::string JsonLine(const std::string& path, const ScanResultRecord& record,
                     const std::string& extra = "");

// For the process whose id is the text `pid`: "pid PID (IMAGE): OK", "pid PID (IMAGE):
// NAME FOUND in MODULE" or "pid PID: ERROR status-text", with a newline; IMAGE is the
// record's path, MODULE its "jz_p_mname".
std::string ProcessTextLine(const std::string& pid, const ScanResultRecord& record);

// JsonLine's object for the process image, with "pid" (a number) and "module" (null when
// nothing was found) after "path".
std::string ProcessJsonLine(const std::string& pid, const ScanResultRecord& record);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_RECORD_FORMAT_H_
