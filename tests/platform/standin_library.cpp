#include "standin_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <thread>

#include "standin_hooks.h"

namespace standin_test {

std::string SdkRoot() { return JZSDK_TEST_SDK_ROOT; }

std::wstring WideSdkRoot() {
  const std::string root = SdkRoot();  // the build directory's path is ASCII
  return std::wstring(root.begin(), root.end());
}

std::string TraceText(const wchar_t* text) {
  if (text == nullptr) return "null";
  std::string ascii;
  for (; *text != L'\0'; ++text) {
    ascii += *text < 0x80 ? static_cast<char>(*text) : '?';
  }
  return ascii;
}

void* OpenStandIn(const char* relative_path) {
  // The stand-ins read NRX_SDKROOTPATH only when they make objects, so opening them needs
  // nothing but the path. The handle is never closed, as the library never closes them.
  void* handle = dlopen((SdkRoot() + relative_path).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << relative_path << ": " << dlerror();
  return handle;
}

void* StandInSymbol(const char* relative_path, const char* name) {
  void* handle = OpenStandIn(relative_path);
  return handle == nullptr ? nullptr : dlsym(handle, name);
}

HRESULT CreateRaw(const char* library, const IID* iid, void** out) {
  auto create =
      reinterpret_cast<NrxCreateObjectFn>(StandInSymbol(library, NRX_CREATE_OBJECT_SYMBOL));
  // Null means either that the library did not open or that it lacks the export. `out` is then
  // left untouched, so callers should set it to null first.
  if (create == nullptr) {
    ADD_FAILURE() << library << " lacks " << NRX_CREATE_OBJECT_SYMBOL;
    return NRX_E_FAIL;
  }
  return create(iid, out);
}

int EventCount(const char* library, const char* event) {
  auto count =
      reinterpret_cast<decltype(&NrxStandInCount)>(StandInSymbol(library, "NrxStandInCount"));
  if (count == nullptr) {
    ADD_FAILURE() << library << " lacks NrxStandInCount";
    return -2;
  }
  return count(event);
}

std::vector<int> RunOnThreads(int threads, const std::function<int(int thread)>& work) {
  // Sized before the threads start, so each writes its own element without a lock and nothing is
  // reallocated.
  std::vector<int> faults(threads, 0);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    // `t` is captured by value because the loop goes on changing it.
    running.emplace_back([&faults, &work, t] { faults[t] = work(t); });
  }
  // The threads refer to `faults` and `work`, so they must end before this function returns.
  for (std::thread& thread : running) thread.join();
  return faults;
}

void StandInTest::SetUp() { setenv("NRX_SDKROOTPATH", JZSDK_TEST_SDK_ROOT, 1); }

ScopedSdkRoot::ScopedSdkRoot(const char* value) {
  if (value == nullptr) {
    unsetenv("NRX_SDKROOTPATH");
  } else {
    setenv("NRX_SDKROOTPATH", value, 1);
  }
}

ScopedSdkRoot::~ScopedSdkRoot() { setenv("NRX_SDKROOTPATH", JZSDK_TEST_SDK_ROOT, 1); }

}  // namespace standin_test
