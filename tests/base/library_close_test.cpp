// The last UninitBase closes every library handle the library opened itself: the
// bring-up's handle and the stacked ones (the loader's two and one per conversion holder).
//
// The executable is linked with --wrap=dlopen and --wrap=dlclose, so the test sees every
// handle that the library's own code opens and closes; the base libraries' own module
// loader opens its modules from their code, which is not wrapped, and keeps them itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

#include "base/loader/bring_up.h"
#include "base/loader/hull_loader.h"
#include "hullapi/hullapi_string.h"
#include "standin_access.h"

namespace {

// Handles opened through the wrapped dlopen and not yet closed, with their paths and how
// many opens each still holds.
struct OpenHandles {
  std::mutex mutex;
  std::map<void*, std::pair<std::string, int>> held;
};
OpenHandles& Open() {
  static OpenHandles* open = new OpenHandles;  // outlives every close at exit
  return *open;
}

}  // namespace

extern "C" {
void* __real_dlopen(const char* path, int flags);
void* __wrap_dlopen(const char* path, int flags) {
  void* handle = __real_dlopen(path, flags);
  if (handle != nullptr && (flags & RTLD_NOLOAD) == 0) {
    std::lock_guard<std::mutex> lock(Open().mutex);
    auto& entry = Open().held[handle];
    entry.first = path != nullptr ? path : "<self>";
    ++entry.second;
  }
  return handle;
}

int __real_dlclose(void* handle);
int __wrap_dlclose(void* handle) {
  {
    std::lock_guard<std::mutex> lock(Open().mutex);
    auto found = Open().held.find(handle);
    if (found != Open().held.end() && --found->second.second == 0) Open().held.erase(found);
  }
  return __real_dlclose(handle);
}
}  // extern "C"

namespace {

// The paths of the handles still open, one line each.
std::string StillOpen() {
  std::lock_guard<std::mutex> lock(Open().mutex);
  std::string paths;
  for (const auto& entry : Open().held) {
    paths += entry.second.first + " (" + std::to_string(entry.second.second) + ")\n";
  }
  return paths;
}

TEST(LibraryCloseTest, TheLastUninitBaseClosesEveryHandleTheLibraryOpened) {
  testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE("bring-up " + std::to_string(cycle + 1));
    ASSERT_EQ(InitBase(), 1);
    ASSERT_EQ(InitBase(), 1);
    // Conversions and module lookups open handles of their own.
    EXPECT_EQ(Utf8ToWide("caf\xC3\xA9"), L"caf\u00e9");
    EXPECT_NE(Base::GetModuleHandleByName(NRX_MODULE_BASE), nullptr);
    EXPECT_NE(StillOpen(), "");
    UninitBase();
    EXPECT_NE(StillOpen(), "") << "one user is left";
    UninitBase();
    EXPECT_EQ(StillOpen(), "");
  }
}

}  // namespace
