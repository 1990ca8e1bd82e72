// A host that handles one file and writes down what it was answered, for tests that kill it
// mid-handling or run it under a file-size limit. It opens libjzsdk.so from the SDK root it
// is given, initialises the scan engine with the given configuration and the handling
// object, handles the file (by the record of its scan or by its path, synchronously or
// asynchronously), writes the answer as one line (HandledText) to the answer file and
// releases both objects. Given a limit, it first lowers RLIMIT_FSIZE to that many bytes and
// ignores SIGXFSZ, so that a write past the limit fails instead of ending the process.
// Usage: handling_safety_host <sdk root/> <configuration> by-result|by-path sync|async
//                             <file> <answer file> [<file-size limit>]
// Exit code 0 when the answer was written; 2 to 5 when the set-up failed.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "handling_requests.h"
#include "jzsdk_library.h"

namespace {

bool LimitFileSize(const char* bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  limit.rlim_cur = std::strtoull(bytes, nullptr, 10);
  return signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) return 2;
  const std::string root = argv[1];
  const char* config = argv[2];
  const e2e::Form form =
      std::strcmp(argv[3], "by-path") == 0 ? e2e::Form::kByPath : e2e::Form::kByResult;
  const e2e::Timing timing =
      std::strcmp(argv[4], "async") == 0 ? e2e::Timing::kAsync : e2e::Timing::kSync;
  const std::string file = argv[5];
  const std::string answer_file = argv[6];
  if (argc == 8 && !LimitFileSize(argv[7])) return 2;

  e2e::JzsdkLibrary lib(root + "libjzsdk.so");
  if (!lib.Missing().empty()) return 3;
  if (lib.GetInstance(&e2e::kScanEngineId) != 0 || lib.Init(&e2e::kScanEngineId, config) != 0 ||
      lib.GetInstance(&e2e::kHandleId) != 0 || lib.Init(&e2e::kHandleId, nullptr) != 0) {
    return 4;
  }
  const e2e::Handled handled = e2e::HandleFile(lib, file, form, timing);
  lib.Release(&e2e::kHandleId);
  lib.Release(&e2e::kScanEngineId);
  std::ofstream answer(answer_file);
  answer << e2e::HandledText(handled) << '\n';
  return answer.flush() ? 0 : 5;
}
