// The stand-in update plug-in libjzupdate.so. Its "server" is the folder named by
// "sdk_private_update" (empty: nothing to update), laid out by tools/jzsdk-publish. A pass
// reads each registered module's manifest and, when its version is newer than the
// installed one, copies the module's cabs into a new 0700 download folder, reporting
// states 0 to 3 per file (4 when a copy fails), and ends with OnDownloadFinished; when that
// answers true the version is recorded and the update code (the module's kind) is sent
// from a thread of its own; a later pass joins the ones that have ended, Uninit the rest
// (its journal line says how many). Every step is appended to the journal
// log/jzupdate.journal of the SDK root.
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "code_set_convert.h"
#include "jz_update.h"
#include "sdk_root.h"
#include "standin_hooks.h"
#include "update_manifest.h"

namespace {

namespace fs = std::filesystem;

// The plug-in's outcome object of one pass: it journals what the library installed.
class PassResult final : public IUpdateResult {
 public:
  explicit PassResult(std::string* installed) : installed_(installed) {}
  void Reserved1() override {}
  void Reserved2() override {}
  void OnInstalled(const UpdateBasicInfoList* list) override {
    for (size_t i = 0; list != nullptr && i < list->count; ++i)
      *installed_ += std::string(" ") + list->items[i].file_name;
  }

 private:
  std::string* installed_;
};

class UpdatePlugin final : public IUpdatePlugin {
 public:
  int32_t Init(int32_t, const char* private_update, const char*, bool test_mode) override {
    root_ = standin::SdkRoot();
    root_wide_ = standin::WideSdkRoot();
    server_ = private_update != nullptr ? private_update : "";
    Journal("Init server=" + server_ + " test_mode=" + (test_mode ? "1" : "0"));
    return 0;
  }
  void Uninit() override {
    const size_t joined = notifiers_.size();
    for (Notifier& notifier : notifiers_) notifier.thread.join();
    notifiers_.clear();
    Journal("Uninit joined " + std::to_string(joined));
  }
  void Release() override { delete this; }
  void Reserved4() override {}

  int32_t GetValue(const wchar_t* key, wchar_t* buffer, int32_t* length) override {
    if (key == nullptr || length == nullptr) return -1;
    const std::wstring name(key);
    if (name != L"basicversion" && name != L"engineversion") return -1;
    std::wstring value;
    standin::Utf8ToWide(
        standin::ReadInstalledVersion(root_, name == L"basicversion" ? "main" : "viruslib"),
        &value);
    if (buffer == nullptr) {
      *length = static_cast<int32_t>(value.size());
    } else {
      const size_t count = std::min(value.size(), static_cast<size_t>(*length));
      std::wmemcpy(buffer, value.c_str(), count);
      buffer[count] = L'\0';
    }
    return 0;
  }

  int32_t AddModule(const UpdateModuleInfo* module) override {
    if (module == nullptr) return -1;
    modules_.push_back(module);
    Journal(std::string("AddModule ") + module->module_id +
            " kind=" + std::to_string(module->kind) + " source=" + std::to_string(module->source) +
            " test_mode=" + (module->test_mode ? "1" : "0") + " a=" + module->identity_a +
            " b=" + module->identity_b + " folder=" + module->folder);
    return 0;
  }

  int32_t RunUpdate() override {
    Journal("RunUpdate");
    for (const UpdateModuleInfo* module : modules_) RunModule(*module);
    return 0;
  }

  void SetDownloadCallback(ISDKUpdateCallback* update, IDownLoadCallback* download) override {
    update_ = update;
    download_ = download;
  }
  const wchar_t* GetDownloadDir() override { return L"/tmp/"; }
  const wchar_t* GetProductRoot() override { return root_wide_.c_str(); }
  const wchar_t* GetJournalPath() override { return L"log/jzupdate.journal"; }

 private:
  void RunModule(const UpdateModuleInfo& module) {
    const std::string kind = module.kind == JZ_UPDATE_MODULE_BASIC ? "main" : "viruslib";
    standin::UpdateManifest manifest;
    if (server_.empty() || download_ == nullptr || !standin::ReadManifest(server_, kind, manifest))
      return;
    if (!standin::IsNewerVersion(manifest.version, standin::ReadInstalledVersion(root_, kind)))
      return;
    char folder[] = "/tmp/jzupdate-download-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    int index = 0;
    for (const standin::UpdatePackage& package : manifest.packages) {
      const std::string local = std::string(folder) + "/" + std::to_string(index++) + ".cab";
      UpdateDownloadEntry entry{
          module.kind,  0, 0, package.md5.c_str(), package.location.c_str(), package.name.c_str(),
          local.c_str()};
      download_->OnDownloadState(JZ_DOWNLOAD_PREPARE, &entry);
      download_->OnDownloadState(JZ_DOWNLOAD_BEGIN, &entry);
      std::error_code error;
      if (!fs::copy_file(package.cab, local, error)) {
        download_->OnDownloadState(JZ_DOWNLOAD_FAILED, &entry);
        Journal("download failed " + package.cab);
        break;
      }
      download_->OnDownloadState(JZ_DOWNLOAD_END, &entry);
      if (!download_->OnDownloadState(JZ_DOWNLOAD_SUCCEEDED, &entry)) break;
    }
    std::string installed;
    PassResult result(&installed);
    const char* viruslib_dir = manifest.viruslib_dir.c_str();
    if (download_->OnDownloadFinished(&result, viruslib_dir, nullptr)) {
      standin::WriteInstalledVersion(root_, kind, manifest.version);
      Journal("installed " + kind + " " + manifest.version + installed);
      if (ISDKUpdateCallback* update = update_) {
        JoinEndedNotifiers();
        const int code = module.kind;
        auto ended = std::make_shared<std::atomic<bool>>(false);
        notifiers_.push_back({std::thread([update, code, ended] {
                                update->OnUpdate(code);
                                *ended = true;
                              }),
                              ended});
      }
    } else {
      Journal("not installed " + kind + " " + manifest.version);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Joins the notifier threads whose code has been delivered, so that they do not pile up
  // one per module and pass until Uninit.
  void JoinEndedNotifiers() {
    for (auto notifier = notifiers_.begin(); notifier != notifiers_.end();) {
      if (*notifier->ended) {
        notifier->thread.join();
        notifier = notifiers_.erase(notifier);
      } else {
        ++notifier;
      }
    }
  }

  void Journal(const std::string& line) {
    std::lock_guard<std::mutex> lock(journal_mutex_);
    std::ofstream(root_ + "log/jzupdate.journal", std::ios::app) << line << "\n";
  }

  std::string root_;
  std::wstring root_wide_;
  std::string server_;
  std::vector<const UpdateModuleInfo*> modules_;
  ISDKUpdateCallback* update_ = nullptr;
  IDownLoadCallback* download_ = nullptr;
  // A thread sending one update code, and whether it has sent it.
  struct Notifier {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::vector<Notifier> notifiers_;
  std::mutex journal_mutex_;
};

}  // namespace

extern "C" NRX_STANDIN_EXPORT int CreateInstance(const void* iid, void** out) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (iid == nullptr || std::memcmp(iid, &IID_IUpdatePlugin, sizeof(IID)) != 0) return -1;
  *out = static_cast<IUpdatePlugin*>(new UpdatePlugin());
  return 0;
}
