// jzscan: scans files and directories with libjzsdk and prints what it finds.
//
//   jzscan [--config FILE] [--mem] [--async[=N]] [--json] [--handle] PATH...
//   jzscan [--config FILE] [--async[=N]] [--json] --handle-path PATH...
//   jzscan [--config FILE] [--async[=N]] [--json] --pid PID...
//   jzscan --types PATH...
//   jzscan [--config FILE] --version
//   jzscan --help
//
// --handle hands each detection's record to SyncHandle (ASyncHandle with --async);
// --handle-path hands the files to SyncHandleFileA (ASyncHandleFileA) unscanned. Whether
// handling may delete is the configuration's "sdk_only_repair".
//
// Exit status: 0 nothing found, 1 something found, 2 an error; when handling, 1 says
// everything found was handled, 2 that a detection was left unhandled or an error occurred. With
// --types it prints "PATH: ID" (the file-type id, -1 for none) for each file and exits 0, or 2 on
// an error. --help prints every option and the exit statuses.
#include <cstdio>
#include <exception>
#include <memory>

#include "async_scanner.h"
#include "command_line.h"
#include "config_file.h"
#include "engine_session.h"
#include "handle_session.h"
#include "help_text.h"
#include "item_request.h"
#include "own_output.h"
#include "path_display.h"
#include "record_handler.h"
#include "report.h"
#include "sync_scanner.h"
#include "tree_walk.h"
#include "type_listing.h"
#include "version_report.h"

namespace jzscan {
namespace {

// A scanner that makes `request`s, synchronous or with `in_flight` asynchronous ones.
std::unique_ptr<ItemScanner> MakeScanner(Report& report, ItemRequest request, unsigned in_flight) {
  if (in_flight == 0) return std::make_unique<SyncScanner>(report, request);
  return std::make_unique<AsyncScanner>(report, request, in_flight);
}

int Run(const Options& options) {
  if (options.types) return ListFileTypes(options.paths);
  if (options.version) PrintOwnVersions();
  const std::string config = options.config.empty() ? DefaultConfigPath() : options.config;
  if (config.empty()) {
    std::fputs("jzscan: the SDK root cannot be found; name a configuration with --config\n",
               stderr);
    return kExitError;
  }
  if (const std::string reason = UnreadableReason(config); !reason.empty()) {
    std::fprintf(stderr, "jzscan: cannot read the configuration %s: %s\n",
                 DisplayPath(config).c_str(), reason.c_str());
    return kExitError;
  }
  if (options.version) return PrintEngineVersions(config);
  // Declared first, so the engine is released after the scanner has seen every answer;
  // handling starts after the engine and is released before it.
  EngineSession engine;
  if (!engine.Start(config)) return kExitError;
  const bool handling = options.handle || options.handle_path;
  HandleSession handle_session;
  if (handling && !handle_session.Start(config)) return kExitError;
  const RecordHandler handler(options.in_flight != 0);
  Report report(options.json, options.pids, handling, options.handle ? &handler : nullptr);
  const ItemRequest request = options.pids          ? ItemRequest::kScanProcess
                              : options.handle_path ? ItemRequest::kHandlePath
                              : options.memory      ? ItemRequest::kScanMemory
                                                    : ItemRequest::kScanPath;
  std::unique_ptr<ItemScanner> scanner = MakeScanner(report, request, options.in_flight);
  if (options.pids) {
    for (const std::string& pid : options.paths) scanner->Scan(pid);
    scanner->Finish();
    return report.Finish();
  }
  WalkPaths(
      options.paths, [&](const std::string& path) { scanner->Scan(path); },
      [&](const std::string& path, const std::string& reason) { report.Problem(path, reason); });
  scanner->Finish();
  return report.Finish();
}

}  // namespace
}  // namespace jzscan

int main(int argc, char** argv) {
  const std::optional<jzscan::Options> options = jzscan::ParseCommandLine(argc, argv);
  if (!options) return jzscan::kExitError;
  if (options->help) {
    std::fputs(jzscan::HelpText().c_str(), stdout);
    return jzscan::FlushOutput() ? jzscan::kExitClean : jzscan::kExitError;
  }
  if (!jzscan::TakeStandardOutput()) {
    std::fputs("jzscan: the standard output cannot be set apart\n", stderr);
    return jzscan::kExitError;
  }
  try {
    return jzscan::Run(*options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "jzscan: %s\n", error.what());
    return jzscan::kExitError;
  }
}
