// Access from tests to the stand-in base libraries of the assembled SDK root.
#ifndef TESTS_SUPPORT_STANDIN_ACCESS_H_
#define TESTS_SUPPORT_STANDIN_ACCESS_H_

#include <dlfcn.h>

#include <string>

#include "base/system/os_calls.h"
#include "standin_hooks.h"

namespace testing_support {

inline const std::string kSdkRoot = JZSDK_TEST_SDK_ROOT;

// Makes the bring-up take `path` as this library's own file.
inline void PretendLibraryIsAt(std::string (*path)()) { Base::OsCalls().own_library_path = path; }

inline std::string LibraryInSdkRoot() { return kSdkRoot + "libjzsdk.so"; }

// One stand-in library, opened by the test and kept open, so its counters outlive the
// library's own closing of it.
class StandIn {
 public:
  explicit StandIn(const std::string& relative_path)
      : handle_(dlopen((kSdkRoot + relative_path).c_str(), RTLD_NOW)) {}
  ~StandIn() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  template <class Fn>
  Fn Symbol(const char* name) const {
    return handle_ == nullptr ? nullptr : reinterpret_cast<Fn>(dlsym(handle_, name));
  }
  int Count(const char* event) const {
    auto count = Symbol<int (*)(const char*)>("NrxStandInCount");
    return count == nullptr ? -1 : count(event);
  }

 private:
  void* handle_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_STANDIN_ACCESS_H_
