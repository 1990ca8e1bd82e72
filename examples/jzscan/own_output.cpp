/*
 * Keeps one process-wide stream, set only once duplication, wrapping and redirection have all
 * succeeded, so Output() falls back to stdout until then.
 */
#include "own_output.h"

#include <fcntl.h>
#include <unistd.h>

namespace jzscan {
namespace {

FILE* own_output = nullptr;

}  // namespace

bool TakeStandardOutput() {
  // Text already buffered must leave before descriptor 1 is repointed, or it would come out on
  // standard error.
  std::fflush(stdout);
  // Close-on-exec: a program the library starts must not inherit jzscan's output.
  const int duplicate = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (duplicate < 0) return false;
  FILE* stream = fdopen(duplicate, "w");
  if (stream == nullptr) {
    close(duplicate);
    return false;
  }
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fclose(stream);
    return false;
  }
  own_output = stream;
  return true;
}

FILE* Output() { return own_output != nullptr ? own_output : stdout; }

bool FlushOutput() {
  // The stream's error flag is sticky, so an earlier failed write still shows when this flush
  // succeeds.
  if (std::fflush(Output()) == 0 && !std::ferror(Output())) return true;
  std::fputs("jzscan: the output could not be written\n", stderr);
  return false;
}

}  // namespace jzscan
