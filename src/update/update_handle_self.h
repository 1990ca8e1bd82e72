// The update handler that drives the update plug-in.
#ifndef UPDATE_UPDATE_HANDLE_SELF_H_
#define UPDATE_UPDATE_HANDLE_SELF_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/object/nrx_smart_ptr.h"
#include "jz_update.h"
#include "nrx_base.h"
#include "nrx_hash.h"
#include "update/cab_extract.h"
#include "update/update_handle.h"
#include "update/update_worker.h"

// Loads the SDK root's scan/libjzupdate.so, registers the basic module and the virus
// library with its update object and asks it for one pass after each wait of the update
// worker. Every downloaded cab package is extracted into a new 0700 folder of its own and
// its file's MD5 checked; when the pass's downloads are finished, every file is checked and
// then installed into the product tree by safe replacement. The plug-in sends the update
// codes itself. After any failed download, extraction or check nothing more is installed
// by this handler. Making one starts no thread and reads no file.
class CUpdateHandleSelf : public IUpdateHandle, public IDownLoadCallback {
 public:
  CUpdateHandleSelf() = default;
  ~CUpdateHandleSelf() override;

  bool Init(std::string identity_a, std::string identity_b) override;
  void Uninit() override;
  bool Start() override;
  void Stop() override;
  void SetCallback(ISDKUpdateCallback* callback) override;
  const char* GetBasicVersion() override { return basic_version_.c_str(); }
  const char* GetEngineVersion() override { return engine_version_.c_str(); }

  // IDownLoadCallback, called by the plug-in on its threads, one call at a time.
  bool OnDownloadState(uint8_t state, const UpdateDownloadEntry* entry) override;
  bool OnDownloadFinished(IUpdateResult* result, const char* const& virus_library_dir,
                          void* reserved) override;
  bool Reserved3(void*) override { return true; }
  bool Reserved4() override { return true; }

  // The module records registered with the plug-in.
  const std::vector<UpdateModuleInfo>& Modules() const { return modules_; }

 private:
  // One downloaded file: `path` is the package until installation, then the extracted file.
  struct Download {
    std::string path;
    std::string install_location;
    std::string file_name;
    std::string expected_md5;
    std::string extract_dir;  // the package's own extraction folder; empty when none
  };

  // Extracts the entry's package into a folder of its own and checks the file's MD5; sets
  // the failure flag when either fails. The package is removed in every case.
  void ExtractAndVerify(const UpdateDownloadEntry& entry, Download& download);
  bool VerifyHash(const std::string& file, const std::string& expected);
  // Checks every download, then installs them; false when a check or a replacement fails
  // or a stop comes. REQUIRES: downloads_mutex_ held.
  bool InstallFiles(const std::string& virus_library_dir);
  // Removes every download's file and folder and empties the list. REQUIRES: the lock.
  void ClearDownloads();
  void ReadVersion(const wchar_t* key, std::string& out);

  CUpdateWorker worker_;
  std::atomic<ISDKUpdateCallback*> callback_{nullptr};
  std::mutex downloads_mutex_;
  std::vector<Download> downloads_;
  std::atomic<bool> failed_{false};
  std::vector<UpdateModuleInfo> modules_;
  std::unique_ptr<ICabExtract> extractor_;
  _nrx_smart_ptr_t<INrxFileHash> file_hash_;
  _nrx_smart_ptr_t<ISpecialValue> special_value_;
  IUpdatePlugin* plugin_ = nullptr;
  void* library_ = nullptr;
  // The texts the module records point to.
  std::string private_update_;
  std::string identity_a_;
  std::string identity_b_;
  std::string basic_version_;
  std::string engine_version_;
};

#endif  // UPDATE_UPDATE_HANDLE_SELF_H_
