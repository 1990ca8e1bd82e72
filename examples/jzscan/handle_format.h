// How jzscan shows the handling of an answer.
#ifndef EXAMPLES_JZSCAN_HANDLE_FORMAT_H_
#define EXAMPLES_JZSCAN_HANDLE_FORMAT_H_

#include <string>

#include "jzsdk/jzsdk.h"

namespace jzscan {

// True when the record's handle status says the sample was handled.
bool IsHandled(const ScanResultRecord& record);

// "PATH: HANDLED status-text" or "PATH: NOT HANDLED status-text", then
// "PATH [MEMBER]: status-text" per member, each with a newline.
std::string HandleTextLines(const std::string& path, ScanResultRecord& record);

// The JSON members "handle_status", "handle_status_text" and "members" (name, virus_name,
// main_name, status, status_text of each), each after a comma, for the record's object.
std::string HandleJsonMembers(ScanResultRecord& record);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_HANDLE_FORMAT_H_
