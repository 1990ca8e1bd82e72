#include "type_listing.h"

#include <cstdio>

#include "failure_cause.h"
#include "jzsdk/jzsdk.h"
#include "own_output.h"
#include "path_display.h"
#include "report.h"
#include "tree_walk.h"

namespace jzscan {
namespace {

const JzInterfaceId kRecognition = JZ_IID_FILE_RECOGNITION;

}  // namespace

int ListFileTypes(const std::vector<std::string>& paths) {
  if (const int created = GetInstance(&kRecognition); created != 0) {
    std::fprintf(stderr, "jzscan: file-type recognition is not available (%d)\n", created);
    return kExitError;
  }
  // Brings the base library up for the queries; its answer is always 0.
  Init(&kRecognition, "");
  bool problems = false;
  const auto problem = [&problems](const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "jzscan: %s: %s\n", DisplayPath(path).c_str(), reason.c_str());
    problems = true;
  };
  WalkPaths(
      paths,
      [&problem](const std::string& path) {
        const int type = GetFileTypeA(path.c_str());
        // No type is also the answer for a file the library could not open: that is an error.
        if (const std::string cause = type == -1 ? FailureCause(path) : ""; !cause.empty()) {
          problem(path, cause);
        } else {
          std::fprintf(Output(), "%s: %d\n", DisplayPath(path).c_str(), type);
        }
      },
      problem);
  Release(&kRecognition);
  return problems ? kExitError : kExitClean;
}

}  // namespace jzscan
