// A C++ host built against the installed SDK only: it makes a private file-type recognition
// object, asks it through the operation table of the installed header for the type of its
// configuration file, by name and by contents, and releases it. Exits 0 when every answer
// is as expected.
#include <jzsdk/jzsdk.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: recognition_host <readable file>\n");
    return 2;
  }
  static const JzInterfaceId kRecognition = JZ_IID_FILE_RECOGNITION;
  void* out = nullptr;
  Check(CreateInstance(&kRecognition, &out) == 0 && out != nullptr, "CreateInstance");
  if (out == nullptr) return 1;
  auto* recognition = static_cast<IJZFileRecognition*>(out);
  Check(recognition->Init(), "Init brings the base library up");

  std::ifstream file(argv[1], std::ios::binary);
  const std::string contents{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
  const int by_name = recognition->GetFileType(argv[1]);
  Check(by_name != -1, "a type for the file");
  Check(recognition->GetBufferType(contents.data(), static_cast<unsigned>(contents.size())) ==
            by_name,
        "the same type for its contents");
  Check(recognition->GetFileType("/nonexistent/file") == -1, "-1 for a missing file");
  recognition->Release();
  return failures == 0 ? 0 : 1;
}
