// The --version mode of jzscan.
#ifndef EXAMPLES_JZSCAN_VERSION_REPORT_H_
#define EXAMPLES_JZSCAN_VERSION_REPORT_H_

#include <string>

namespace jzscan {

// Prints jzscan's version and the library's version (from its file's name, as the library
// reports none of its own) with the file it was loaded from: what --version can tell even
// when the configuration cannot be used.
void PrintOwnVersions();

// Then the basic-module and engine versions that the library reports once the scan engine is
// initialised with `config` ("not reported" for one it lacks). Answers the exit status: 0,
// or 2 when the engine could not be initialised (reported on stderr).
int PrintEngineVersions(const std::string& config);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_VERSION_REPORT_H_
