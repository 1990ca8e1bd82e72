/*
 * Duplicates standard output, wraps the duplicate in a stream and then redirects descriptor 1; a
 * failure before that closes the duplicate and keeps stdout.
 */
#include "output_stream.h"

#include <fcntl.h>
#include <unistd.h>

namespace jzscan {

std::FILE* TakeStandardOutput() {
  std::fflush(stdout);
  const int results = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (results < 0) return stdout;
  std::FILE* stream = fdopen(results, "w");
  if (stream == nullptr) {
    close(results);
    return stdout;
  }
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fclose(stream);
    return stdout;
  }
  return stream;
}

}  // namespace jzscan
