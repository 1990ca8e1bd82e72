// Fuzz target: cab files extracted into a fresh folder two levels deep inside a fresh
// sandbox. Whatever the bytes, nothing may appear anywhere in the sandbox outside that
// folder: a member that climbed one or two levels would land in the sandbox, where the walk
// finds it. A member cannot name an absolute target: every output path is the folder, '/',
// and the member's name with its leading separators dropped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_sdk_root.h"
#include "update/cab_extract.h"

namespace fs = std::filesystem;

namespace {

// Whether `relative` (a path inside the sandbox) is the output folder, inside it, or one of
// the two folders that hold it.
bool IsAllowed(const std::string& relative) {
  static const std::string kOut = "a/b/out";
  return relative == "a" || relative == "a/b" || relative == kOut ||
         relative.compare(0, kOut.size() + 1, kOut + "/") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::FuzzSdkRoot& root = fuzzing::FuzzSdkRoot::Get();
  const fs::path sandbox = root.path() + "cab-sandbox";
  std::error_code ignored;
  fs::remove_all(sandbox, ignored);
  fs::create_directories(sandbox / "a/b/out");
  const std::string cab = root.Write("cab-input.cab", data, size);
  ExtractCabToDir(cab.c_str(), (sandbox / "a/b/out").c_str());
  std::error_code error;
  for (fs::recursive_directory_iterator entry(sandbox, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!IsAllowed(entry->path().lexically_relative(sandbox).string())) std::abort();
  }
  if (error) std::abort();
  fs::remove_all(sandbox, ignored);
  return 0;
}
