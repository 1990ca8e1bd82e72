#include "command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include "help_text.h"

namespace jzscan {
namespace {

constexpr unsigned kMinDefaultInFlight = 64;
constexpr unsigned kDefaultInFlightPerCore = 4;

// The long options' ids; the short options -h and -V are their own letters.
enum OptionId { kConfig = 1, kMemory, kAsync, kJson, kTypes, kHandle, kHandlePath, kPid };

std::optional<Options> UsageError(const char* reason, const char* detail) {
  std::fprintf(stderr, "jzscan: %s%s\n%s", reason, detail, kUsageText);
  return std::nullopt;
}

// A positive decimal count, the whole text.
std::optional<unsigned> ParseCount(const char* text) {
  unsigned value = 0;
  const char* end = text + std::strlen(text);
  auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end || value == 0) return std::nullopt;
  return value;
}

// A process id: positive decimal digits only, at most 2^31 - 1.
bool IsProcessId(const std::string& text) {
  unsigned long value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && text[0] != '+' && error == std::errc() && stop == end && value != 0 &&
         value <= 0x7FFFFFFFul;
}

// The count of --async without one: several requests per core, so that however many
// workers the library is configured with none waits for a request, and several times the
// library's default cloud batch (15 items), which is sent once full or once the scan
// workers have nothing left: with barely more in flight than a batch, the requests move
// through the pools in convoys and the workers wait between them.
unsigned DefaultInFlight() {
  return std::max(kMinDefaultInFlight,
                  kDefaultInFlightPerCore * std::thread::hardware_concurrency());
}

}  // namespace

std::optional<Options> ParseCommandLine(int argc, char** argv) {
  // clang-format off
  static const option kOptions[] = {{"config", required_argument, nullptr, kConfig},
                                    {"mem", no_argument, nullptr, kMemory},
                                    {"async", optional_argument, nullptr, kAsync},
                                    {"json", no_argument, nullptr, kJson},
                                    {"types", no_argument, nullptr, kTypes},
                                    {"handle", no_argument, nullptr, kHandle},
                                    {"handle-path", no_argument, nullptr, kHandlePath},
                                    {"pid", no_argument, nullptr, kPid},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  // clang-format on
  Options options;
  opterr = 0;  // the messages below name the program and end with the usage line
  for (int id; (id = getopt_long(argc, argv, ":hV", kOptions, nullptr)) != -1;) {
    switch (id) {
      case kConfig:
        options.config = optarg;
        break;
      case kMemory:
        options.memory = true;
        break;
      case kAsync:
        if (optarg == nullptr) {
          options.in_flight = DefaultInFlight();
        } else if (auto count = ParseCount(optarg)) {
          options.in_flight = *count;
        } else {
          return UsageError("--async needs a positive count, not: ", optarg);
        }
        break;
      case kJson:
        options.json = true;
        break;
      case kTypes:
        options.types = true;
        break;
      case kHandle:
        options.handle = true;
        break;
      case kHandlePath:
        options.handle_path = true;
        break;
      case kPid:
        options.pids = true;
        break;
      case 'h':
        options.help = true;
        return options;  // the rest of the line is not looked at
      case 'V':
        options.version = true;
        break;
      case ':':
        return UsageError("missing value of ", argv[optind - 1]);
      default: {
        // A short option names itself in optopt; a long one is the argument just passed.
        const char letter[] = {'-', static_cast<char>(optopt), '\0'};
        return UsageError("unknown option ", optopt > ' ' ? letter : argv[optind - 1]);
      }
    }
  }
  options.paths.assign(argv + optind, argv + argc);
  if (options.version) {
    if (!options.paths.empty() || options.memory || options.in_flight != 0 || options.json ||
        options.types || options.handle || options.handle_path || options.pids)
      return UsageError("--version takes only --config", "");
    return options;
  }
  if (options.paths.empty()) return UsageError("nothing to scan", "");
  if (options.types && (!options.config.empty() || options.memory || options.in_flight != 0 ||
                        options.json || options.handle || options.handle_path))
    return UsageError("--types takes no other option", "");
  if (options.handle_path && (options.memory || options.handle))
    return UsageError("--handle-path takes neither --mem nor --handle", "");
  if (options.pids) {
    if (options.memory || options.types || options.handle || options.handle_path)
      return UsageError("--pid takes no --mem, --types or handling", "");
    for (const std::string& pid : options.paths)
      if (!IsProcessId(pid)) return UsageError("not a process id: ", pid.c_str());
  }
  return options;
}

}  // namespace jzscan
