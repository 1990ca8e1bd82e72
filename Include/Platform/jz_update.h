// The interface between the library's self-updater and the update plug-in libjzupdate.so:
// the plug-in's object, the callback through which it reports downloads, and the records
// both sides read. Strings are NUL-terminated UTF-8 C strings owned by the side that fills
// the record; they stay valid for as long as the record is in use.
#ifndef JZ_UPDATE_H_
#define JZ_UPDATE_H_

#include <cstddef>
#include <cstdint>

#include "jzsdk/jzsdk.h"
#include "nrx_object.h"

// Module kinds of UpdateModuleInfo::kind and the update codes they end in.
constexpr int32_t JZ_UPDATE_MODULE_BASIC = 1;     // the library itself
constexpr int32_t JZ_UPDATE_MODULE_VIRUSLIB = 2;  // the engines and the virus library

// Download states of IDownLoadCallback::OnDownloadState.
constexpr uint8_t JZ_DOWNLOAD_PREPARE = 0;
constexpr uint8_t JZ_DOWNLOAD_BEGIN = 1;
constexpr uint8_t JZ_DOWNLOAD_END = 2;
constexpr uint8_t JZ_DOWNLOAD_SUCCEEDED = 3;
constexpr uint8_t JZ_DOWNLOAD_FAILED = 4;

// One module that the plug-in keeps current; the library fills it and hands it to AddModule,
// which may keep the address until Uninit.
struct UpdateModuleInfo {
  int32_t source;              // 1 public update, 2 private
  int32_t kind;                // JZ_UPDATE_MODULE_*
  bool reserved_flag;          // false
  bool test_mode;              // "update_test_mode" is 1
  const char* private_update;  // "sdk_private_update"
  const char* identity_a;
  const char* identity_b;
  const char* reserved_text;  // empty
  const char* module_id;      // "antivirussdk_client" or "torvan_pldar_virus"
  const char* folder;         // the module's folder in the update, "/..."
};
static_assert(sizeof(UpdateModuleInfo) == 64, "UpdateModuleInfo is 64 bytes");
static_assert(offsetof(UpdateModuleInfo, kind) == 4, "kind at 4");
static_assert(offsetof(UpdateModuleInfo, reserved_flag) == 8, "flag at 8");
static_assert(offsetof(UpdateModuleInfo, test_mode) == 9, "test mode at 9");
static_assert(offsetof(UpdateModuleInfo, private_update) == 16, "private update at 16");
static_assert(offsetof(UpdateModuleInfo, identity_a) == 24, "identity a at 24");
static_assert(offsetof(UpdateModuleInfo, identity_b) == 32, "identity b at 32");
static_assert(offsetof(UpdateModuleInfo, reserved_text) == 40, "empty text at 40");
static_assert(offsetof(UpdateModuleInfo, module_id) == 48, "module id at 48");
static_assert(offsetof(UpdateModuleInfo, folder) == 56, "folder at 56");

// One downloaded file, as the plug-in reports it; the plug-in owns it.
struct UpdateDownloadEntry {
  int32_t module_kind;  // JZ_UPDATE_MODULE_*; the library does not read the first 16 bytes
  int32_t reserved;
  uint64_t package_size;         // bytes of the package
  const char* expected_md5;      // MD5 of the extracted file, hexadecimal
  const char* install_location;  // a folder text holding "%productpath%"
  const char* file_name;         // the file inside the package
  const char* package_path;      // the downloaded cab package
};
static_assert(offsetof(UpdateDownloadEntry, expected_md5) == 16, "MD5 at 16");
static_assert(offsetof(UpdateDownloadEntry, install_location) == 24, "location at 24");
static_assert(offsetof(UpdateDownloadEntry, file_name) == 32, "file name at 32");
static_assert(offsetof(UpdateDownloadEntry, package_path) == 40, "package at 40");

// One file the library has installed.
struct UpdateBasicInfo {
  const char* path;  // the extracted file that was installed
  const char* install_location;
  const char* file_name;
  const char* expected_md5;
};
static_assert(sizeof(UpdateBasicInfo) == 32, "four strings");

// The files installed by one pass, handed to IUpdateResult::OnInstalled.
struct UpdateBasicInfoList {
  const UpdateBasicInfo* items;
  size_t count;
};

// The plug-in's object for one pass's outcome, given to OnDownloadFinished.
class IUpdateResult {
 public:
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  // The library installed the files of `list` (valid during the call).
  virtual void OnInstalled(const UpdateBasicInfoList* list) = 0;

 protected:
  ~IUpdateResult() = default;
};

// What the library learns of downloads; called by the plug-in during a pass, one call at a
// time.
class IDownLoadCallback {
 public:
  // JZ_DOWNLOAD_* for `entry` (may be null); true means go on.
  virtual bool OnDownloadState(uint8_t state, const UpdateDownloadEntry* entry) = 0;
  // Every file of the pass is downloaded: the library installs them; true when it did.
  // `virus_library_dir` replaces "%productpath%/engine/viruslib" when not empty.
  virtual bool OnDownloadFinished(IUpdateResult* result, const char* const& virus_library_dir,
                                  void* reserved) = 0;
  virtual bool Reserved3(void* reserved) = 0;  // true
  virtual bool Reserved4() = 0;                // true

 protected:
  ~IDownLoadCallback() = default;
};

// The plug-in's update object, made by its exported CreateInstance. Not reference counted:
// Release gives it back.
class IUpdatePlugin {
 public:
  // Negative on failure.
  virtual int32_t Init(int32_t reserved, const char* private_update, const char* reserved_text,
                       bool test_mode) = 0;
  virtual void Uninit() = 0;
  virtual void Release() = 0;
  virtual void Reserved4() = 0;
  // The wide value of `key` ("basicversion", "engineversion"): with a null buffer its length
  // in characters goes to *length; otherwise the value and its terminator are written into
  // `buffer` of *length + 1 characters. Negative for an unknown key.
  virtual int32_t GetValue(const wchar_t* key, wchar_t* buffer, int32_t* length) = 0;
  // Registers a module; `module` stays valid until Uninit.
  virtual int32_t AddModule(const UpdateModuleInfo* module) = 0;
  // One update pass, reported through the download callback.
  virtual int32_t RunUpdate() = 0;
  virtual void SetDownloadCallback(ISDKUpdateCallback* update, IDownLoadCallback* download) = 0;
  virtual const wchar_t* GetDownloadDir() = 0;
  // The folder that "%productpath%" stands for, ending in '/'.
  virtual const wchar_t* GetProductRoot() = 0;
  virtual const wchar_t* GetJournalPath() = 0;

 protected:
  ~IUpdatePlugin() = default;
};

// clang-format off
inline constexpr IID IID_IUpdatePlugin{0xF0275549, 0x4F2A, 0x44E0, {0xB1, 0xCF, 0x34, 0x93, 0xB9, 0x6B, 0xCD, 0x6C}};
// clang-format on

// The plug-in library's one entry, "CreateInstance": the object for the interface id at
// `iid` into *out. (Its C signature is that of the library's own export of the name.)
extern "C" typedef int (*JzUpdateCreateInstanceFn)(const void* iid, void** out);

#endif  // JZ_UPDATE_H_
