// jzscan's own output stream, kept apart from the process's standard output.
#ifndef EXAMPLES_JZSCAN_OWN_OUTPUT_H_
#define EXAMPLES_JZSCAN_OWN_OUTPUT_H_

#include <cstdio>

namespace jzscan {

// Takes the standard output for jzscan's own lines for the rest of the run: a duplicate of
// descriptor 1 becomes the stream Output() answers, and descriptor 1 then points at the
// standard error. Whatever else writes to standard output (the library prints messages of
// its own there, on any thread and at any time) so ends up among the messages and never
// inside a text or JSON line. Call it once, first thing. False (with descriptor 1 as it
// was) when no descriptor or stream can be had.
bool TakeStandardOutput();

// The stream for jzscan's answers, listings and summary: the duplicate once taken,
// stdout before.
FILE* Output();

// Flushes Output(); false, with a message on stderr, when something written to it was lost.
bool FlushOutput();

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_OWN_OUTPUT_H_
