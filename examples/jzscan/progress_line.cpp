#include "progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace jzscan {

ProgressLine::ProgressLine() : enabled_(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::Show(unsigned long scanned) {
  if (!enabled_) return;
  std::fprintf(stderr, "\rjzscan: %lu scanned", scanned);
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);  // back to the line's start and erase it
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace jzscan
