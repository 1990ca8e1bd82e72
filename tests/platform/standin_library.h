// Helpers of the stand-in tests: opening the stand-in libraries of the test SDK root,
// reaching their exports and holding the objects they make.
#ifndef TESTS_PLATFORM_STANDIN_LIBRARY_H_
#define TESTS_PLATFORM_STANDIN_LIBRARY_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nrx_base.h"

namespace standin_test {

// Stand-in files, relative to the SDK root.
constexpr char kHullBase[] = "libhullbase.so";
constexpr char kNrxBase[] = "libnrxbase.so";
constexpr char kModuleBase[] = "modules/libmodule_base.so";
constexpr char kModuleHullBase[] = "modules/libmodule_hullbase.so";

// The SDK root the build assembles, ending in '/', narrow and wide.
std::string SdkRoot();
std::wstring WideSdkRoot();

// An ASCII view of a wide test text for trace messages; "null" for null.
std::string TraceText(const wchar_t* text);

// The stand-in library at `relative_path` under the SDK root, opened once and kept open;
// fails the test when it cannot be opened.
void* OpenStandIn(const char* relative_path);

// The address of an export of a stand-in library, or null.
void* StandInSymbol(const char* relative_path, const char* name);

// Releases an object when its holder goes.
struct Releaser {
  void operator()(ISmartUnknown* object) const {
    if (object != nullptr) object->Release();
  }
};
template <class I>
using ObjectPtr = std::unique_ptr<I, Releaser>;

// CreateNrxObject of a stand-in library with `iid`, into *out; answers its result.
HRESULT CreateRaw(const char* library, const IID* iid, void** out);

// A new object of `library` for `iid`, viewed as I; empty when creation fails.
template <class I>
ObjectPtr<I> Create(const char* library, const IID& iid) {
  void* out = nullptr;
  CreateRaw(library, &iid, &out);
  return ObjectPtr<I>(static_cast<I*>(out));
}

// NrxStandInCount of a stand-in library.
int EventCount(const char* library, const char* event);

// Every test starts with NRX_SDKROOTPATH naming the test SDK root.
class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// A test over one fresh object of a stand-in library, made in SetUp as `object_`.
template <class I, const char* kLibrary, const IID& kIid>
class ObjectTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    object_ = Create<I>(kLibrary, kIid);
    ASSERT_NE(object_, nullptr);
  }
  ObjectPtr<I> object_;
};

// Runs `work` on `threads` threads at once and answers, per thread, the number of faults
// it counted; the caller asserts on them after the join.
std::vector<int> RunOnThreads(int threads, const std::function<int(int thread)>& work);

// Sets NRX_SDKROOTPATH (unsets it for null) for the holder's life, then names the test SDK
// root again.
class ScopedSdkRoot {
 public:
  explicit ScopedSdkRoot(const char* value);
  ~ScopedSdkRoot();
  ScopedSdkRoot(const ScopedSdkRoot&) = delete;
  ScopedSdkRoot& operator=(const ScopedSdkRoot&) = delete;
};

}  // namespace standin_test

#endif  // TESTS_PLATFORM_STANDIN_LIBRARY_H_
