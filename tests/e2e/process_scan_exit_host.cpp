// A host that ends while the ptrace reader copies a target: it opens libjzsdk.so from the
// SDK root it is given, initialises the scan engine with the given configuration (which
// chooses the ptrace reader), asks for an asynchronous scan of the target and waits until
// the target's TracerPid names a thread of this process, that is until the parse has begun. Then it
// writes "parsing" on the report descriptor and, by its last argument, either returns from
// main with the scan in flight ("return") or waits to be killed ("wait").
// Usage: process_scan_exit_host <sdk root/> <configuration> <target pid> <report fd> return|wait
// Exit code 0 after "return"; 2, 4, 5 or 6 when the set-up failed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "jzsdk_library.h"
#include "target_process.h"

namespace {

// Only a parse that never begins takes this long.
constexpr std::chrono::seconds kParseStartLimit{60};

void FreeAnswer(ScanResultRecord* record, void*) {
  if (record != nullptr) record->Free(record);
}

bool WaitUntilTracedByThisProcess(pid_t target) {
  const auto give_up = std::chrono::steady_clock::now() + kParseStartLimit;
  while (!procmem_test::IsThreadOf(getpid(), procmem_test::TracerOf(target))) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string root = argv[1];
  const pid_t target = static_cast<pid_t>(std::atol(argv[3]));
  const int report_fd = std::atoi(argv[4]);
  const std::string ending = argv[5];
  e2e::JzsdkLibrary lib(root + "libjzsdk.so");
  if (!lib.Missing().empty()) {
    std::fprintf(stderr, "%s\n", lib.Missing().c_str());
    return 2;
  }
  if (lib.GetInstance(&e2e::kScanEngineId) != 0 || lib.Init(&e2e::kScanEngineId, argv[2]) != 0)
    return 4;
  IJzScanInfo request{};
  request.kind = JZ_SCAN_PROCESS;
  request.target.pid = static_cast<uint64_t>(target);
  lib.ASyncScanStream(&request, FreeAnswer, nullptr);
  if (!WaitUntilTracedByThisProcess(target)) return 5;
  const char kParsing[] = "parsing\n";
  if (write(report_fd, kParsing, sizeof kParsing - 1) != sizeof kParsing - 1) return 6;
  if (ending == "return") return 0;
  for (;;) pause();
}
