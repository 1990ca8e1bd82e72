// A C++ host built against the installed SDK only: beside the process-wide scan engine it
// makes a private handling object and, through the installed header's IJzHandleEx table,
// repairs a file of its own by path, then releases the handling object before the engine.
// Exits 0 when every answer is as expected.
#include <jzsdk/jzsdk.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host_check.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: handling_host <configuration> <scratch folder>\n");
    return 2;
  }
  static const JzInterfaceId kEngine = JZ_IID_SCAN_ENGINE;
  static const JzInterfaceId kHandleEx = JZ_IID_HANDLE_EX;
  Check(GetInstance(&kEngine) == 0, "GetInstance");
  Check(Init(&kEngine, argv[1]) == 0, "the engine's Init");
  const std::string path = std::string(argv[2]) + "/repairable.txt";
  std::ofstream(path, std::ios::binary) << "before-JZSDK-TEST-REPAIRABLE-after\n";

  void* out = nullptr;
  Check(CreateInstance(&kHandleEx, &out) == 0 && out != nullptr, "CreateInstance");
  if (out == nullptr) return 1;
  auto* handling = static_cast<IJzHandleEx*>(out);
  Check(handling->Init() == 0, "the handling object's Init");
  IJzResult* result = handling->SyncHandleFile(path.c_str());
  Check(result != nullptr, "a result");
  if (result != nullptr) {
    Check(result->IsDetected(), "the pattern is found");
    Check(result->GetHandleStatus() == JZ_STATUS_HANDLE_SUCCESS, "handled");
    result->Release();
  }
  Check(ReadAll(path) == "before--after\n", "the pattern is cut out, the rest kept");
  handling->Release();
  Release(&kEngine);
  return failures == 0 ? 0 : 1;
}
