// The base library brought up, for a whole test executable, from a private SDK root whose
// folder name holds a blank and a ';', with the stand-in updater copied in (the runner sets
// its mode) and the stand-in stack tool first on PATH. Every log level is let through, so
// tests read back the lines. Register it once per executable, before anything runs:
//   const auto* environment = ::testing::AddGlobalTestEnvironment(new UpdateSdkRoot);
#ifndef TESTS_UPDATE_UPDATE_SDK_ROOT_H_
#define TESTS_UPDATE_UPDATE_SDK_ROOT_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/config/conf_helper.h"
#include "base/loader/bring_up.h"
#include "base/logging/logger.h"
#include "base/object/single_instance.h"
#include "standin_access.h"
#include "test_latch.h"
#include "update_temp_dir.h"

namespace testing_support {

class UpdateSdkRoot : public ::testing::Environment {
 public:
  void SetUp() override {
    current_ = this;
    root_ = parent_ / "product with blank;semi/";
    std::filesystem::create_directories(root_ + "conf");
    std::filesystem::create_directories(root_ + "log");
    for (const char* name : {"libhullbase.so", "libnrxbase.so", "modules", "scan"})
      ASSERT_EQ(symlink((kSdkRoot + name).c_str(), (root_ + name).c_str()), 0);
    parent_.Write("product with blank;semi/jzlog.dat", "log_level=25\n");
    CopyUpdater();
    const std::string path = kSdkRoot + "bin:" + (getenv("PATH") ? getenv("PATH") : "");
    setenv("PATH", path.c_str(), 1);
    PretendLibraryIsAt(&Library);
    ASSERT_EQ(InitBase(), 1);
    ASSERT_TRUE(CLogStream<LOG_DEBUG>::LoadConfig());
    ASSERT_TRUE(CLogStream<LOG_INFO>::LoadConfig());
    ASSERT_TRUE(CLogStream<LOG_ERROR>::LoadConfig());
  }
  void TearDown() override { UninitBase(); }

  // The root, ending in '/'.
  static const std::string& Root() { return current_->root_; }
  // Puts a fresh copy of the build's stand-in updater into the root.
  static void CopyUpdater() {
    const std::string program = current_->root_ + "OfflineUpdate";
    std::error_code ignored;
    std::filesystem::remove(program, ignored);
    std::filesystem::copy_file(kSdkRoot + "OfflineUpdate", program);
  }
  // Makes scan/libjzupdate.so of the root the library at `plugin` (none when empty); the
  // engine library stays the build's.
  static void UseUpdatePlugin(const std::string& plugin) {
    const std::string scan = current_->root_ + "scan";
    std::filesystem::remove_all(scan);
    std::filesystem::create_directory(scan);
    std::filesystem::create_symlink(kSdkRoot + "scan/libmodule_jzscanengbase.so",
                                    scan + "/libmodule_jzscanengbase.so");
    if (!plugin.empty()) std::filesystem::create_symlink(plugin, scan + "/libjzupdate.so");
  }
  static void Write(const std::string& relative, const std::string& content) {
    current_->parent_.Write("product with blank;semi/" + relative, content);
  }
  static std::string Read(const std::string& relative) {
    return current_->parent_.Read("product with blank;semi/" + relative);
  }
  // Loads `ini` as the process's settings.
  static void Settings(const std::string& ini) {
    Write("conf/jzsdk.ini", ini);
    Base::single_instance<CJzConfHelper>::instance()->Load((Root() + "conf/jzsdk.ini").c_str());
  }

  static std::string Log() { return Read("log/module.jzsdk.log"); }
  // Waits, within the generous limit, until the log after `mark` holds `needle`.
  static bool WaitFor(size_t mark, const std::string& needle) {
    const auto give_up = std::chrono::steady_clock::now() + kGenerousWait;
    while (Log().find(needle, mark) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  static std::string Library() { return current_->root_ + "libjzsdk.so"; }

  UpdateTempDir parent_;
  std::string root_;
  inline static UpdateSdkRoot* current_ = nullptr;
};

// For its life, the working directory is the root and NRX_SDKROOTPATH the relative "./":
// the base library then names no absolute root, while relative paths still reach the
// root's files (its plug-in, its updater).
class RelativeSdkRoot {
 public:
  RelativeSdkRoot() {
    if (char* directory = getcwd(nullptr, 0)) {
      saved_directory_ = directory;
      free(directory);
    }
    const char* root = getenv("NRX_SDKROOTPATH");
    saved_root_ = root != nullptr ? root : "";
    moved_ = chdir(UpdateSdkRoot::Root().c_str()) == 0;
    setenv("NRX_SDKROOTPATH", "./", 1);
  }
  ~RelativeSdkRoot() {
    setenv("NRX_SDKROOTPATH", saved_root_.c_str(), 1);
    if (moved_ && chdir(saved_directory_.c_str()) != 0) ADD_FAILURE() << "cannot go back";
  }
  RelativeSdkRoot(const RelativeSdkRoot&) = delete;
  RelativeSdkRoot& operator=(const RelativeSdkRoot&) = delete;

  bool moved() const { return moved_; }

 private:
  std::string saved_directory_;
  std::string saved_root_;
  bool moved_ = false;
};

}  // namespace testing_support

#endif  // TESTS_UPDATE_UPDATE_SDK_ROOT_H_
