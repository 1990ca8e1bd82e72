// A private SDK root that installs a test-only file-type module
// (get_file_info_probe_module.cpp) as "module.filetype", beside links to the build's stand-ins.
#ifndef TESTS_API_GET_FILE_INFO_PROBE_H_
#define TESTS_API_GET_FILE_INFO_PROBE_H_

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "base/loader/bring_up.h"
#include "get_file_info_probe_ids.h"
#include "temp_sdk_root.h"

namespace file_type_probe {

inline constexpr char kModuleFile[] = "modules/libmodule_filetype.so";

// An SDK root whose modules/ folder links every module of the build's root but the file-type
// module; the library takes it as its own root. One per test executable: the root is fixed
// by the first bring-up.
class ProbeSdkRoot {
 public:
  ProbeSdkRoot() {
    current_ = this;
    linked_ = LinkBaseLibraries();
    testing_support::PretendLibraryIsAt(&LibraryPath);
  }
  ProbeSdkRoot(const ProbeSdkRoot&) = delete;
  ProbeSdkRoot& operator=(const ProbeSdkRoot&) = delete;

  bool linked() const { return linked_; }
  const std::string& path() const { return root_.path(); }
  // The directory the library passes to the module's entries.
  std::string ModuleDir() const { return root_.path() + "modules"; }
  // Installs the probe library at `probe_path` as "module.filetype".
  bool InstallProbe(const std::string& probe_path) const {
    return symlink(probe_path.c_str(), (root_.path() + kModuleFile).c_str()) == 0;
  }
  std::string Write(const std::string& name, const std::string& content) const {
    root_.Write(name, content);
    return root_.path() + name;
  }

  // The calls the installed probe recorded since the last Clear; "" when it is not loaded.
  std::string Calls() const { return CallProbe<const char* (*)()>("FileTypeProbeCalls"); }
  void Clear() const { CallProbe<void (*)()>("FileTypeProbeClear"); }

 private:
  static std::string LibraryPath() { return current_->root_.LibraryPath(); }

  bool LinkBaseLibraries() const {
    const std::string& root = root_.path();
    for (const char* name : {"libhullbase.so", "libnrxbase.so"})
      if (symlink((testing_support::kSdkRoot + name).c_str(), (root + name).c_str()) != 0)
        return false;
    if (mkdir((root + "modules").c_str(), 0755) != 0) return false;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(testing_support::kSdkRoot + "modules", error)) {
      const std::string name = entry.path().filename().string();
      if (name == std::filesystem::path(kModuleFile).filename().string()) continue;
      if (symlink(entry.path().c_str(), (root + "modules/" + name).c_str()) != 0) return false;
    }
    return !error;
  }

  // Calls an export of the probe already loaded by the library; an empty answer without it.
  template <class Fn>
  std::string CallProbe(const char* name) const {
    void* handle = dlopen((root_.path() + kModuleFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return std::string();
    std::string answer;
    if (auto fn = reinterpret_cast<Fn>(dlsym(handle, name))) {
      if constexpr (std::is_same_v<Fn, const char* (*)()>) {
        answer = fn();
      } else {
        fn();
      }
    }
    dlclose(handle);
    return answer;
  }

  static inline ProbeSdkRoot* current_ = nullptr;
  testing_support::TempSdkRoot root_;
  bool linked_ = false;
};

// Tests over one ProbeSdkRoot per executable with the probe PROBE_PATH installed. Each test
// has the base library up on its own, so every test meets a new CGetFileInfo, and starts with
// no calls recorded.
class ProbeTest : public ::testing::Test {
 protected:
  static ProbeSdkRoot& Root() {
    static ProbeSdkRoot root;
    return root;
  }
  static void SetUpTestSuite() {
    ASSERT_TRUE(Root().linked());
    ASSERT_TRUE(Root().InstallProbe(PROBE_PATH));
  }
  void SetUp() override {
    ASSERT_EQ(InitBase(), 1);
    Root().Clear();
  }
  void TearDown() override { UninitBase(); }
};

}  // namespace file_type_probe

#endif  // TESTS_API_GET_FILE_INFO_PROBE_H_
