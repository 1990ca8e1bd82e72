// The message of an Init that did not succeed.
#ifndef EXAMPLES_JZSCAN_INIT_FAILURE_H_
#define EXAMPLES_JZSCAN_INIT_FAILURE_H_

#include <string>

namespace jzscan {

// Prints on stderr that `what` ("initialisation", "handling initialisation") failed, with
// Init's answer `status` and its GetErrorString text, the configuration file used, and
// where the library's log (which tells why) is kept.
void ReportInitFailure(const char* what, long status, const std::string& config);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_INIT_FAILURE_H_
