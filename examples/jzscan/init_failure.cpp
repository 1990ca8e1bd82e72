/*
 * Builds the single stderr message that both sessions print when Init fails.
 */
#include "init_failure.h"

#include <cstdio>

#include "jzsdk/jzsdk.h"
#include "library_location.h"
#include "path_display.h"

namespace jzscan {

void ReportInitFailure(const char* what, long status, const std::string& config) {
  const std::string log = LibraryLogFolder();
  // Strings returned by DisplayPath inside the call live until fprintf is done, so their c_str()
  // pointers stay valid while it prints.
  std::fprintf(stderr,
               "jzscan: %s failed with status %ld (%s), configuration %s; the library's log is "
               "in %s\n",
               what, status, GetErrorString(status), DisplayPath(config).c_str(),
               log.empty() ? "the SDK root's log/ folder" : DisplayPath(log).c_str());
}

}  // namespace jzscan
