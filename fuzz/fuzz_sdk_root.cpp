#include "fuzz_sdk_root.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/loader/bring_up.h"
#include "base/system/os_calls.h"

namespace fuzzing {

namespace fs = std::filesystem;

namespace {

// The SDK root the build assembles, ending in '/'.
const std::string kBuildSdkRoot = JZSDK_FUZZ_SDK_ROOT;

// The root of this process once made; set before the bring-up, which asks for it.
const FuzzSdkRoot* made_root = nullptr;

// The bring-up takes this as the library's own file, so the root is the private one.
std::string LibraryInFuzzRoot() { return made_root->path() + "libjzsdk.so"; }

// Files the targets replace; copied rather than linked, so the build's root stays as built.
bool IsCopied(const std::string& name) { return name == "conf" || name == "jzlog.dat"; }

}  // namespace

void SetUpFailed(const std::string& message) {
  std::fprintf(stderr, "fuzz set-up failed: %s\n", message.c_str());
  std::_Exit(2);
}

const FuzzSdkRoot& FuzzSdkRoot::Get() {
  // Never destroyed: the library may still read its root while the process exits.
  static const FuzzSdkRoot* root = [] {
    made_root = new FuzzSdkRoot();
    Base::OsCalls().own_library_path = &LibraryInFuzzRoot;
    if (InitBase() != 1) SetUpFailed("the base library does not come up from " + made_root->path());
    return made_root;
  }();
  return *root;
}

FuzzSdkRoot::FuzzSdkRoot() {
  char pattern[] = "/tmp/jzsdk-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) SetUpFailed("no temporary directory");
  path_ = std::string(pattern) + "/";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kBuildSdkRoot, error)) {
    const std::string name = entry.path().filename().string();
    if (name == "log") continue;
    if (IsCopied(name))
      fs::copy(entry.path(), path_ + name, fs::copy_options::recursive, error);
    else
      fs::create_symlink(entry.path(), path_ + name, error);
    if (error) SetUpFailed("cannot place " + name + " in " + path_ + ": " + error.message());
  }
  if (error) SetUpFailed("cannot read " + kBuildSdkRoot + ": " + error.message());
  fs::create_directory(path_ + "log", error);
  // Removed when the process ends normally; a crashing input leaves it for inspection.
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(made_root->path(), ignored);
  });
}

FuzzSdkRoot::~FuzzSdkRoot() = default;

std::string FuzzSdkRoot::Write(const std::string& relative_path, const uint8_t* data,
                               size_t size) const {
  const std::string file = path_ + relative_path;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) SetUpFailed("cannot write " + file);
  return file;
}

std::string FuzzSdkRoot::Write(const std::string& relative_path, const std::string& text) const {
  return Write(relative_path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string FuzzSdkRoot::Read(const std::string& relative_path) const {
  std::ifstream file(path_ + relative_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace fuzzing
