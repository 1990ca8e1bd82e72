// Fuzz target: the output path made of a cabinet member's name. The first byte chooses the
// separator, the UTF-8 flag and the lowering; the rest is the name. A path that is made
// must stay inside the folder: it starts with the folder and '/', and no element but the
// last is "..".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "update/cab_output_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool unix_separators = (data[0] & 1) != 0;
  const bool utf8 = (data[0] & 2) != 0;
  const bool lower = (data[0] & 4) != 0;
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto path = CreateOutputName(name.c_str(), "dir", lower, unix_separators, utf8);
  if (!path) return 0;
  if (path->compare(0, 4, "dir/") != 0) std::abort();
  std::string member = path->substr(4);
  for (size_t slash = member.find('/'); slash != std::string::npos; slash = member.find('/')) {
    if (member.substr(0, slash) == "..") std::abort();
    member.erase(0, slash + 1);
  }
  return 0;
}
