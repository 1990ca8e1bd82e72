// The stand-in update plug-in driven as the self-updater drives it, pass by pass on the
// test's thread, over updates staged with tools/jzsdk-publish: the virus-library directory
// of the manifest reaches OnDownloadFinished, and the threads that sent earlier codes are
// joined by a later pass instead of piling up until Uninit.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "jz_update.h"
#include "update_code_recorder.h"
#include "update_sdk_root.h"

namespace {

using testing_support::UpdateCodeRecorder;
using testing_support::UpdateSdkRoot;
using testing_support::UpdateTempDir;

const auto* environment = ::testing::AddGlobalTestEnvironment(new UpdateSdkRoot);

// Takes every download and reports it installed, keeping the virus-library directory.
class AcceptingDownloads final : public IDownLoadCallback {
 public:
  bool OnDownloadState(uint8_t, const UpdateDownloadEntry*) override { return true; }
  bool OnDownloadFinished(IUpdateResult*, const char* const& virus_library_dir, void*) override {
    virus_library_dirs.push_back(virus_library_dir != nullptr ? virus_library_dir : "(null)");
    return true;
  }
  bool Reserved3(void*) override { return true; }
  bool Reserved4() override { return true; }
  std::vector<std::string> virus_library_dirs;
};

// Passes each code on to `codes`, keeping the id of the thread that delivered the last one.
class ThreadNotingCallback final : public ISDKUpdateCallback {
 public:
  explicit ThreadNotingCallback(UpdateCodeRecorder* codes) : codes_(codes) {}
  bool OnUpdate(int module) override {
    last_thread = static_cast<pid_t>(syscall(SYS_gettid));
    return codes_->OnUpdate(module);
  }
  std::atomic<pid_t> last_thread{0};

 private:
  UpdateCodeRecorder* codes_;
};

// Waits until the thread `tid` of this process has ended.
bool WaitForThreadEnd(pid_t tid) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
  while (access(task.c_str(), F_OK) == 0) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class UpdatePluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen((testing_support::kSdkRoot + "scan/libjzupdate.so").c_str(), RTLD_NOW);
    ASSERT_NE(library_, nullptr);
    auto create = reinterpret_cast<JzUpdateCreateInstanceFn>(dlsym(library_, "CreateInstance"));
    ASSERT_NE(create, nullptr);
    void* object = nullptr;
    ASSERT_EQ(create(&IID_IUpdatePlugin, &object), 0);
    plugin_ = static_cast<IUpdatePlugin*>(object);
    const std::string server = server_ / "srv";
    ASSERT_EQ(plugin_->Init(0, server.c_str(), "", false), 0);
    module_.kind = JZ_UPDATE_MODULE_VIRUSLIB;
    module_.private_update = module_.identity_a = module_.identity_b = module_.reserved_text = "";
    module_.module_id = "torvan_pldar_virus";
    module_.folder = "/engine_nrx_linux_x64";
    plugin_->AddModule(&module_);
    plugin_->SetDownloadCallback(&callback_, &downloads_);
    server_.Write("files/a.txt", "a");
  }
  void TearDown() override {
    if (plugin_ != nullptr) {
      plugin_->Uninit();  // again after a test's own: joins what a failed test left
      plugin_->Release();
    }
    if (library_ != nullptr) dlclose(library_);
    std::remove((UpdateSdkRoot::Root() + "conf/engineupdateinfo.json").c_str());
  }
  // Publishes a.txt as the virus library's `version`, with the tool's `options` first.
  void Publish(const std::string& version, const std::string& options = "") {
    const std::string command = std::string("'") + JZSDK_PUBLISH_TOOL + "' " + options + " '" +
                                server_.path() + "/srv' viruslib " + version + " '" +
                                server_.path() + "/files'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The journal's last line.
  static std::string LastJournalLine() {
    std::string journal = UpdateSdkRoot::Read("log/jzupdate.journal");
    journal.pop_back();
    return journal.substr(journal.rfind('\n') + 1);
  }

  void* library_ = nullptr;
  IUpdatePlugin* plugin_ = nullptr;
  UpdateModuleInfo module_{};
  UpdateTempDir server_;
  UpdateCodeRecorder recorder_;
  ThreadNotingCallback callback_{&recorder_};
  AcceptingDownloads downloads_;
};

TEST_F(UpdatePluginTest, TheManifestsVirusLibraryDirectoryReachesOnDownloadFinished) {
  Publish("2.0", "--viruslib-dir %productpath%/yak");
  plugin_->RunUpdate();
  EXPECT_EQ(recorder_.WaitFor(1), std::vector<int>{2});
  plugin_->Uninit();
  EXPECT_EQ(downloads_.virus_library_dirs, std::vector<std::string>{"%productpath%/yak"});
}

// The second pass joins the first pass's notifier, which has sent its code and ended: only
// the second is left for Uninit.
TEST_F(UpdatePluginTest, ALaterPassJoinsTheNotifiersThatHaveEnded) {
  Publish("2.0");
  plugin_->RunUpdate();
  ASSERT_EQ(recorder_.WaitFor(1).size(), 1u);
  ASSERT_TRUE(WaitForThreadEnd(callback_.last_thread));
  Publish("3.0");
  plugin_->RunUpdate();
  ASSERT_EQ(recorder_.WaitFor(2).size(), 2u);
  plugin_->Uninit();
  EXPECT_EQ(LastJournalLine(), "Uninit joined 1");
}

}  // namespace
