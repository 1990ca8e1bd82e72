// Where jzscan writes its results.
#ifndef EXAMPLES_JZSCAN_OUTPUT_STREAM_H_
#define EXAMPLES_JZSCAN_OUTPUT_STREAM_H_

#include <cstdio>

namespace jzscan {

// Takes standard output for jzscan's own results: answers a stream over a duplicate of
// descriptor 1 and points descriptor 1 at standard error, so that whatever the library or
// its modules print to standard output never enters the results. Answers stdout itself
// when the duplicate cannot be made.
std::FILE* TakeStandardOutput();

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_OUTPUT_STREAM_H_
