// The command line of jzscan.
#ifndef EXAMPLES_JZSCAN_COMMAND_LINE_H_
#define EXAMPLES_JZSCAN_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

namespace jzscan {

// What the user asked for.
struct Options {
  std::string config;              // empty: the sample configuration of the SDK root
  bool memory = false;             // scan each file's bytes as a memory buffer
  unsigned in_flight = 0;          // asynchronous requests kept in flight; 0 scans synchronously
  bool json = false;               // one JSON object per item instead of text lines
  bool types = false;              // print each file's type id instead of scanning; no other option
  bool handle = false;             // each detection is handed to handling
  bool handle_path = false;        // files are handed to handling by path, unscanned
  bool pids = false;               // the operands are process ids: scan those processes' memory
  bool help = false;               // print the help text and nothing else
  bool version = false;            // print the versions; only a configuration goes with it
  std::vector<std::string> paths;  // or, with pids, the process ids in decimal
};

// Parses the arguments; on an error prints the reason and the usage line to stderr and
// answers nothing.
std::optional<Options> ParseCommandLine(int argc, char** argv);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_COMMAND_LINE_H_
