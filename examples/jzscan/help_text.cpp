/*
 * Holds the help output as two constant texts, so that the usage lines can be printed alone after
 * a command-line error while the full help joins both. Nothing ties the texts to the parser or to
 * each other, so a changed option has to be edited in both of them by hand.
 */
#include "help_text.h"

namespace jzscan {
namespace {

// Lines of at most 80 columns, for a terminal.
constexpr char kOptionsAndStatuses[] =
    "\n"
    "Scans files, directories (walked without following links) or processes and\n"
    "prints one line per item on standard output, then a summary; errors go to\n"
    "standard error.\n"
    "\n"
    "  --config FILE  the INI configuration (default: conf/jzsdk.ini of the SDK root)\n"
    "  --mem          scan each file's bytes as a buffer (an empty file: by path)\n"
    "  --async[=N]    scan asynchronously, N in flight (default: 64 or 4 per core)\n"
    "  --json         one JSON object per item instead of a text line; no summary\n"
    "  --handle       hand every detection to handling (repair or delete)\n"
    "  --handle-path  hand the files to handling by path, unscanned\n"
    "  --pid          the operands are process ids: scan their executable memory\n"
    "  --types        print \"PATH: ID\" (file-type id, -1 for none), scanning nothing\n"
    "  -V, --version  print the versions of jzscan, the library and its engines\n"
    "  -h, --help     print this help\n"
    "\n"
    "Exit status:\n"
    "  0  nothing found (--types, --version, --help: done without an error)\n"
    "  1  something found; when handling, everything found was handled\n"
    "  2  an error: a bad command line, a failed initialisation, an item that could\n"
    "     not be read or scanned, or (when handling) a detection left unhandled\n";

}  // namespace

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what lets other files link to this one.
const char kUsageText[] =
    "usage: jzscan [--config FILE] [--mem] [--async[=N]] [--json] [--handle] PATH...\n"
    "       jzscan [--config FILE] [--async[=N]] [--json] --handle-path PATH...\n"
    "       jzscan [--config FILE] [--async[=N]] [--json] --pid PID...\n"
    "       jzscan --types PATH...\n"
    "       jzscan [--config FILE] --version\n"
    "       jzscan --help\n";

// The first text is made a std::string because two character arrays cannot be added. It ends with
// a newline and the second starts with one, which leaves a blank line between them.
std::string HelpText() { return std::string(kUsageText) + kOptionsAndStatuses; }

}  // namespace jzscan
