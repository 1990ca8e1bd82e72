/*
 * Drives the update plug-in through its passes: the worker thread calls RunUpdate, the plug-in
 * reports packages to OnDownloadState, which extracts them and checks their MD5, and
 * OnDownloadFinished installs the collected files and clears the list. That list is shared with
 * Uninit under downloads_mutex_. A failed download, extraction or hash check sets failed_, which
 * nothing here resets, so later passes install nothing either. The calls go Init, SetCallback,
 * Start, and at the end Uninit.
 */
#include "update/update_handle_self.h"

#include <stdlib.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cwchar>
#include <utility>

#include "base/config/conf_helper.h"
#include "base/loader/bring_up.h"
#include "base/loader/library_handles.h"
#include "base/loader/module_object.h"
#include "base/logging/logger.h"
#include "base/object/single_instance.h"
#include "hullapi/hullapi_string.h"
#include "update/update_file_replace.h"
#include "update/update_install_checks.h"

namespace {

// The modules kept current, ordered by module id.
struct ModuleRow {
  const char* id;
  int32_t kind;
  const char* folder;
};
constexpr ModuleRow kModules[] = {
    {"antivirussdk_client", JZ_UPDATE_MODULE_BASIC, "/nrxav_linux_x64_sdk_base"},
    {"torvan_pldar_virus", JZ_UPDATE_MODULE_VIRUSLIB, "/engine_nrx_linux_x64"},
};

// Building a std::string from a null pointer is undefined, so null becomes an empty text.
std::string Text(const char* text) { return text != nullptr ? text : std::string(); }

std::wstring Wide(const std::string& path) { return Utf8PathToWide(path.c_str()); }

// Same length, and equal bytes once 'a' to 'z' are upper-cased.
bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Plain ASCII arithmetic, independent of the locale: 'f' (102) becomes 'F' (70), so "9af0"
    // equals "9AF0".
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The result of unlink is ignored because a missing file is normal: a record's path may still name
// the package that ExtractAndVerify has removed.
void RemoveQuietly(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
}

CJzConfHelper* Settings() { return Base::single_instance<CJzConfHelper>::instance(); }

}  // namespace

CUpdateHandleSelf::~CUpdateHandleSelf() { Uninit(); }

// An early return leaves what was made so far in the members; Uninit releases it, at the latest
// from the destructor.
bool CUpdateHandleSelf::Init(std::string identity_a, std::string identity_b) {
  NrxBase::CModuleObject base(NRX_MODULE_BASE);
  if (!base) {
    CLogStream<LOG_ERROR>() << L"load nrxbase Failed\n";
    return false;
  }
  file_hash_ = _nrx_smart_ptr_t<INrxFileHash>(base);
  if (!file_hash_) {
    CLogStream<LOG_ERROR>() << L"Create FileDigest Failed\n";
    return false;
  }
  special_value_ = _nrx_smart_ptr_t<ISpecialValue>(base);
  if (!special_value_) {
    CLogStream<LOG_ERROR>() << L"Create SpecialValue Failed\n";
    return false;
  }
  const std::string library_path =
      WidePathToUtf8((QuerySdkRootPath() + L"scan/libjzupdate.so").c_str());
  library_ = DlopenAbsolute(library_path.c_str());
  if (library_ == nullptr) {
    CLogStream<LOG_ERROR>() << L"Load update failed \n";
    return false;
  }
  auto create = reinterpret_cast<JzUpdateCreateInstanceFn>(
      Base::GetSymbolAddress(library_, "CreateInstance"));
  if (create == nullptr) {
    CLogStream<LOG_ERROR>() << L"No CreateInstanceFunc found \n";
    return false;
  }
  void* object = nullptr;
  create(&IID_IUpdatePlugin, &object);
  plugin_ = static_cast<IUpdatePlugin*>(object);
  if (plugin_ == nullptr) {
    CLogStream<LOG_ERROR>() << L"Create Update Instance failed\n";
    return false;
  }
  extractor_ = std::make_unique<CCabExtract>();

  CJzConfHelper* settings = Settings();
  std::wstring private_update;
  if (settings != nullptr) settings->GetPrivateUpdate(private_update);
  private_update_ = WideToUtf8(private_update.c_str());
  const bool test_mode = settings != nullptr && settings->IsUpdateTestMode();
  if (plugin_->Init(0, private_update_.c_str(), "", test_mode) < 0) {
    CLogStream<LOG_ERROR>() << L"Update init failed\n";
    return false;
  }

  // The module records hold c_str() pointers into these two members and private_update_, so none
  // of them may change while the plug-in uses the records.
  identity_a_ = std::move(identity_a);
  identity_b_ = std::move(identity_b);
  const bool public_update = settings != nullptr && settings->IsPublicUpdate();
  modules_.clear();
  for (const ModuleRow& row : kModules) {
    UpdateModuleInfo module{};
    module.source = public_update ? 1 : 2;
    module.kind = row.kind;
    module.reserved_flag = false;
    module.test_mode = test_mode;
    module.private_update = private_update_.c_str();
    module.identity_a = identity_a_.c_str();
    module.identity_b = identity_b_.c_str();
    module.reserved_text = "";
    module.module_id = row.id;
    module.folder = row.folder;
    modules_.push_back(module);
  }
  // The plug-in keeps the addresses: the list is complete before the first is handed over.
  for (const UpdateModuleInfo& module : modules_) plugin_->AddModule(&module);
  ReadVersion(L"basicversion", basic_version_);
  ReadVersion(L"engineversion", engine_version_);
  return true;
}

// Asks twice: the call with a null buffer yields the length, the second fills the text. A length
// of 5 gives 6 zeroed characters, so wcslen finds an end even when five are written without a
// terminator.
void CUpdateHandleSelf::ReadVersion(const wchar_t* key, std::string& out) {
  int32_t length = 0;
  plugin_->GetValue(key, nullptr, &length);
  // Cast to size_t, a negative length would ask for a huge string; with 0 the buffer still has one
  // character to point to.
  if (length < 0) length = 0;
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  plugin_->GetValue(key, &buffer[0], &length);
  buffer.resize(std::wcslen(buffer.c_str()));
  out = WideToUtf8(buffer.c_str());
}

// The worker is joined first, so that no pass of its thread is inside the plug-in during teardown,
// and the library is closed only after Release, because the plug-in's code lives in it. The null
// checks allow a call after a failed Init or a second call.
void CUpdateHandleSelf::Uninit() {
  Stop();
  callback_ = nullptr;
  extractor_.reset();
  if (plugin_ != nullptr) {
    plugin_->Uninit();
    plugin_->Release();
    plugin_ = nullptr;
  }
  {
    // A plug-in that stopped after a download and before OnDownloadFinished leaves its
    // extracted folders to this handler; it calls back no more after its own Uninit.
    std::lock_guard<std::mutex> lock(downloads_mutex_);
    ClearDownloads();
  }
  if (library_ != nullptr) {
    DlcloseIfOpen(library_);
    library_ = nullptr;
  }
  file_hash_ = nullptr;
  special_value_ = nullptr;
  modules_.clear();
  basic_version_.clear();
  engine_version_.clear();
}

bool CUpdateHandleSelf::Start() {
  // Reads plugin_ on the worker's thread without a lock; this holds because Uninit joins that
  // thread before it clears the pointer.
  worker_.Start([this] {
    if (plugin_ != nullptr) plugin_->RunUpdate();
  });
  return true;
}

void CUpdateHandleSelf::Stop() { worker_.Stop(); }

void CUpdateHandleSelf::SetCallback(ISDKUpdateCallback* callback) {
  callback_ = callback;
  // Init does not pass on a callback stored earlier, so the plug-in gets it, and this object as
  // download callback, only when Init has run before.
  if (plugin_ != nullptr) plugin_->SetDownloadCallback(callback, this);
}

bool CUpdateHandleSelf::OnDownloadState(uint8_t state, const UpdateDownloadEntry* entry) {
  if (worker_.Stopping()) return false;
  switch (state) {
    case JZ_DOWNLOAD_PREPARE:
      CLogStream<LOG_DEBUG>() << L"pre download\n";
      break;
    case JZ_DOWNLOAD_BEGIN:
      CLogStream<LOG_DEBUG>() << L"Begin download\n";
      break;
    case JZ_DOWNLOAD_END:
      CLogStream<LOG_DEBUG>() << L"End download\n";
      break;
    case JZ_DOWNLOAD_SUCCEEDED:
      CLogStream<LOG_DEBUG>() << L"Download Successed\n";
      if (entry != nullptr) {
        Download download{Text(entry->package_path), Text(entry->install_location),
                          Text(entry->file_name), Text(entry->expected_md5), std::string()};
        ExtractAndVerify(*entry, download);
        // The lock covers only the list, not the slow extraction. A record that failed its check
        // is added too, so that ClearDownloads finds its folder.
        std::lock_guard<std::mutex> lock(downloads_mutex_);
        downloads_.push_back(std::move(download));
      }
      break;
    case JZ_DOWNLOAD_FAILED:
      CLogStream<LOG_DEBUG>() << L"Download Failed\n";
      if (entry != nullptr) {
        RemoveQuietly(Text(entry->package_path));
        CLogStream<LOG_ERROR>() << L"file[" << Wide(Text(entry->install_location))
                                << L"] is invalid\n";
      }
      failed_ = true;
      break;
    default:
      break;
  }
  return !failed_;
}

void CUpdateHandleSelf::ExtractAndVerify(const UpdateDownloadEntry& entry, Download& download) {
  const std::string package = Text(entry.package_path);
  const std::string folder = boost::filesystem::path(package).parent_path().string();
  // Each package gets a folder of its own, so that a later package's member of the same
  // name cannot replace a file already checked.
  std::string extract_dir = (folder.empty() ? std::string(".") : folder) + "/.extract-XXXXXX";
  // mkdtemp overwrites the six X's in place: "/tmp/u/a.cab" gets a folder such as
  // "/tmp/u/.extract-k3Xq9Z", a bare "a.cab" one under "./".
  const bool made = mkdtemp(&extract_dir[0]) != nullptr;
  // Recorded before extraction starts, so the folder is also removed when extraction fails.
  if (made) download.extract_dir = extract_dir;
  if (!made || !extractor_ || !extractor_->Extract(package.c_str(), extract_dir.c_str())) {
    CLogStream<LOG_ERROR>() << L"decompress File[" << Wide(package)
                            << L"] failed ,dowload will stop\n";
    failed_ = true;
  } else if (!IsPlainFileName(download.file_name)) {
    CLogStream<LOG_ERROR>() << L"file name[" << Wide(download.file_name)
                            << L"] is not a plain file name\n";
    failed_ = true;
  } else {
    // The name was found plain above, so the joined path names an entry directly in extract_dir.
    const std::string extracted = extract_dir + "/" + download.file_name;
    if (!VerifyHash(extracted, download.expected_md5)) {
      CLogStream<LOG_ERROR>() << L"file[" << Wide(extracted) << L"] hash Mismatch";
      failed_ = true;
    }
  }
  RemoveQuietly(package);
}

bool CUpdateHandleSelf::VerifyHash(const std::string& file, const std::string& expected) {
  if (!file_hash_) return false;
  wchar_t digest[516] = {};
  if (NrxFailed(static_cast<uint32_t>(
          file_hash_->DigestFileText(Wide(file).c_str(), NRX_DIGEST_MD5, 0, 1, digest))))
    return false;
  // Ends the text at the last of the 516 places, so the conversion stops inside the array even
  // when the digest fills it.
  digest[515] = L'\0';
  return EqualsNoCase(WideToUtf8(digest), expected);
}

bool CUpdateHandleSelf::OnDownloadFinished(IUpdateResult* result,
                                           const char* const& virus_library_dir, void*) {
  // Held through installation and OnInstalled, whose list points into downloads_; ClearDownloads
  // may therefore run only after that call.
  std::lock_guard<std::mutex> lock(downloads_mutex_);
  bool installed = false;
  // A stop or failure skips installation but still reaches ClearDownloads. With no downloads
  // InstallFiles succeeds, and a non-null result gets a list of 0 items.
  if (!worker_.Stopping() && !failed_ && InstallFiles(Text(virus_library_dir))) {
    installed = true;
    if (result != nullptr) {
      std::vector<UpdateBasicInfo> items;
      for (const Download& download : downloads_)
        items.push_back({download.path.c_str(), download.install_location.c_str(),
                         download.file_name.c_str(), download.expected_md5.c_str()});
      const UpdateBasicInfoList list{items.data(), items.size()};
      result->OnInstalled(&list);
    }
  }
  ClearDownloads();
  return installed;
}

// With the product root "/opt/p/", the location "%productpath%/scan/" resolves to "/opt/p/scan/",
// since the token and the slash after it are dropped, and "a.dat" lands at "/opt/p/scan/a.dat".
// Without a plug-in the root is empty, which CheckInstallable refuses.
bool CUpdateHandleSelf::InstallFiles(const std::string& virus_library_dir) {
  const wchar_t* root_text = plugin_ != nullptr ? plugin_->GetProductRoot() : nullptr;
  const std::string product_root = root_text != nullptr ? WidePathToUtf8(root_text) : "";
  // Every record is placed and checked before the first file is replaced.
  std::vector<std::pair<const Download*, std::string>> installs;
  for (Download& download : downloads_) {
    if (worker_.Stopping()) return false;
    std::string target_dir;
    // May rewrite install_location, which OnInstalled then reports. A location without
    // "%productpath%" is passed over, and the pass can still succeed.
    if (!ResolveInstallLocation(download.install_location, virus_library_dir, product_root,
                                target_dir))
      continue;
    download.path = download.extract_dir + "/" + download.file_name;
    const std::wstring problem =
        CheckInstallable(download.path, target_dir, download.file_name, product_root);
    if (!problem.empty()) {
      CLogStream<LOG_ERROR>() << L"file[" << Wide(download.path) << L"] not installed to ["
                              << Wide(target_dir) << L"]: " << problem << L"\n";
      return false;
    }
    // The pointer stays valid because downloads_ is not resized while the caller holds the lock.
    installs.emplace_back(&download, target_dir);
  }
  // Files replaced before a stop or a failed replacement are not put back here; the answer is
  // false and OnInstalled is not called.
  for (const auto& [download, target_dir] : installs) {
    if (worker_.Stopping()) return false;
    if (!ReplaceFileInDir(download->path.c_str(), target_dir.c_str())) return false;
  }
  return true;
}

void CUpdateHandleSelf::ClearDownloads() {
  boost::system::error_code ignored;
  for (const Download& download : downloads_) {
    RemoveQuietly(download.path);
    // This overload reports errors instead of throwing; an exception leaving the destructor, which
    // also comes here, would end the process.
    if (!download.extract_dir.empty()) boost::filesystem::remove_all(download.extract_dir, ignored);
  }
  downloads_.clear();
  downloads_.shrink_to_fit();
}
