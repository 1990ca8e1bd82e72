#include "type_listing.h"

#include <cstdio>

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
  WalkPaths(
      paths,
      [](const std::string& path) {
        std::fprintf(Output(), "%s: %d\n", DisplayPath(path).c_str(), GetFileTypeA(path.c_str()));
      },
      [&problems](const std::string& path, const std::string& reason) {
        std::fprintf(stderr, "jzscan: %s: %s\n", DisplayPath(path).c_str(), reason.c_str());
        problems = true;
      });
  Release(&kRecognition);
  return problems ? kExitError : kExitClean;
}

}  // namespace jzscan
