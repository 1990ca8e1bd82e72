// jzscan: scans files and directories with libjzsdk and prints what it finds.
//
//   jzscan [--config FILE] [--mem] [--async[=N]] [--json] PATH...
//   jzscan [--config FILE] [--async[=N]] [--json] --pid PID...
//   jzscan --types PATH...
//
// Exit status: 0 nothing found, 1 something found, 2 an error. With --types it prints
// "PATH: ID" (the file-type id, -1 for none) for each file and exits 0, or 2 on an error.
#include <cstdio>
#include <exception>
#include <memory>

#include "async_scanner.h"
#include "command_line.h"
#include "config_file.h"
#include "engine_session.h"
#include "output_stream.h"
#include "path_display.h"
#include "report.h"
#include "sync_scanner.h"
#include "tree_walk.h"
#include "type_listing.h"

namespace jzscan {
namespace {

int Run(const Options& options) {
  if (options.types) return ListFileTypes(options.paths);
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
  // Declared first, so the engine is released after the scanner has seen every answer.
  EngineSession engine;
  if (!engine.Start(config)) return kExitError;
  Report report(options.json, options.pids, TakeStandardOutput());
  const ItemKind kind = options.pids     ? ItemKind::kProcess
                        : options.memory ? ItemKind::kMemory
                                         : ItemKind::kPath;
  std::unique_ptr<ItemScanner> scanner;
  if (options.in_flight == 0) {
    scanner = std::make_unique<SyncScanner>(report, kind);
  } else {
    scanner = std::make_unique<AsyncScanner>(report, kind, options.in_flight);
  }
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
  try {
    return jzscan::Run(*options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "jzscan: %s\n", error.what());
    return jzscan::kExitError;
  }
}
