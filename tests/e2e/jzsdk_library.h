// libjzsdk.so as a host uses it: opened by its absolute path, every export looked up by
// name. The test executable links nothing of the library.
#ifndef TESTS_E2E_JZSDK_LIBRARY_H_
#define TESTS_E2E_JZSDK_LIBRARY_H_

#include <dlfcn.h>

#include <string>

#include "jzsdk/jzsdk.h"

namespace e2e {

// The exports, each a pointer of the header's own type.
#define JZSDK_E2E_EXPORTS(X)                                                                       \
  X(GetInstance)                                                                                   \
  X(CreateInstance)                                                                                \
  X(Init) X(Release) X(SyncScanFileA) X(SyncScanFileW) X(SyncScanMem) X(SyncScanStream)            \
      X(ASyncScanFileA) X(ASyncScanFileW) X(ASyncScanMem) X(ASyncScanStream) X(SyncHandle)         \
          X(ASyncHandle) X(SyncHandleFileA) X(SyncHandleFileW) X(ASyncHandleFileA)                 \
              X(ASyncHandleFileW) X(GetFileTypeA) X(GetFileTypeW) X(GetFileTypeMem) X(SetProperty) \
                  X(GetProperty) X(GetErrorString) X(SetControlState) X(SetSDKCallBack)            \
                      X(SetUpdateCallBack)

class JzsdkLibrary {
 public:
  // Opens the library at `path` and looks up every export; Missing() names the first one
  // that could not be found (or the library itself). The library stays loaded.
  explicit JzsdkLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {
    if (handle_ == nullptr) {
      missing_ = dlerror();
      return;
    }
#define JZSDK_E2E_LOOK_UP(name) Find(name, #name);
    JZSDK_E2E_EXPORTS(JZSDK_E2E_LOOK_UP)
#undef JZSDK_E2E_LOOK_UP
  }
  JzsdkLibrary(const JzsdkLibrary&) = delete;
  JzsdkLibrary& operator=(const JzsdkLibrary&) = delete;

  const std::string& Missing() const { return missing_; }

#define JZSDK_E2E_MEMBER(name) decltype(&::name) name = nullptr;
  JZSDK_E2E_EXPORTS(JZSDK_E2E_MEMBER)
#undef JZSDK_E2E_MEMBER

 private:
  template <class Fn>
  void Find(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(dlsym(handle_, name));
    if (fn == nullptr && missing_.empty()) missing_ = name;
  }

  void* handle_;
  std::string missing_;
};

// The interface ids as the host passes them.
inline const JzInterfaceId kScanEngineId = JZ_IID_SCAN_ENGINE;
inline const JzInterfaceId kScanEngineExId = JZ_IID_SCAN_ENGINE_EX;
inline const JzInterfaceId kHandleId = JZ_IID_HANDLE;
inline const JzInterfaceId kHandleExId = JZ_IID_HANDLE_EX;
inline const JzInterfaceId kRecognitionId = JZ_IID_FILE_RECOGNITION;
inline const JzInterfaceId kUnknownId = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

}  // namespace e2e

#endif  // TESTS_E2E_JZSDK_LIBRARY_H_
