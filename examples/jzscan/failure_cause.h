// Why a file the library failed on cannot be read, as jzscan finds it out itself.
#ifndef EXAMPLES_JZSCAN_FAILURE_CAUSE_H_
#define EXAMPLES_JZSCAN_FAILURE_CAUSE_H_

#include <string>

namespace jzscan {

// The system's text for why `path` cannot be opened for reading ("Permission denied"), or
// empty when it can. The library answers such a file with a bare failure; this names the
// cause. The open never waits (a FIFO or a device that blocks is opened non-blocking) and
// the file is closed again at once, unread.
std::string FailureCause(const std::string& path);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_FAILURE_CAUSE_H_
