// What jzscan prints about its own use: the usage lines and the --help text.
#ifndef EXAMPLES_JZSCAN_HELP_TEXT_H_
#define EXAMPLES_JZSCAN_HELP_TEXT_H_

#include <string>

namespace jzscan {

// The usage lines, each ending with a newline; printed after a command-line error.
extern const char kUsageText[];

// The usage lines, then one line for every option, then the exit statuses.
std::string HelpText();

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_HELP_TEXT_H_
