// The --version mode of jzscan.
#ifndef EXAMPLES_JZSCAN_VERSION_REPORT_H_
#define EXAMPLES_JZSCAN_VERSION_REPORT_H_

#include <string>

namespace jzscan {

// Prints jzscan's version, the library's version (from its file's name, as the library
// reports none of its own) and the file it was loaded from, then the basic-module and engine versions that the library reports once the scan
// engine is initialised with `config` ("not reported" for one it lacks). Answers the exit
// status: 0, or 2 when the engine could not be initialised (reported on stderr).
int PrintVersions(const std::string& config);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_VERSION_REPORT_H_
