// The scan engine object behind the scan engine interface ids.
#ifndef API_JZ_SCAN_ENGINE_IMPL_H_
#define API_JZ_SCAN_ENGINE_IMPL_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "base/bags/string_propertys.h"
#include "jzsdk/jzsdk.h"
#include "scan/pipeline/scan_pipeline.h"

class CScanPipelineShare;

// Starts and stops the library (Init, Release), hands scan requests to the scan manager,
// answers them itself while not initialised (status 2) or while scanning is stopped
// (status 5), keeps a small string property store and passes the host's callbacks on.
//
// Every scan engine object takes at most one base-library reference of its own. The scan
// pipeline is shared by every initialised object (CScanPipelineShare): the first Init
// starts it and the last Release stops it. Answers an object builds while it is not
// initialised come from the ordinary heap and are logged only while it holds the base
// library, so requests before the first Init leave nothing behind.
//
// Every call into the pipeline goes through ScanPipeline() (IScanPipeline).
//
// Scans may run on several threads at once; Init and Release are serialised; Release must
// not overlap other calls on the same object (the host's duty). No operation throws.
class CJzScanEngineImpl final : public IJzScanEngineEx, public ISDKUpdateCallback {
 public:
  CJzScanEngineImpl();
  ~CJzScanEngineImpl() override;
  CJzScanEngineImpl(const CJzScanEngineImpl&) = delete;
  CJzScanEngineImpl& operator=(const CJzScanEngineImpl&) = delete;

  // 0 initialised (also when it already was); 1 the base library cannot be brought up or
  // the property store cannot be made; 2 the scan manager is missing or cannot start.
  long Init(const char* config) override;
  // Uninit, then deletes the object. A release that stops the pipeline, or drops the last
  // base-library reference any scan engine object holds, also waits (at most a few
  // seconds) for the threads that still deliver answers, before the base library goes.
  // It first waits for an update notification being delivered to this object on another
  // thread to end. Made on a thread that delivers an update notification (from the host's
  // update callback), it does nothing at all: see RefusesReleaseHere.
  void Release() override;
  // True, after the level-35 line "Release in the update callback ignored", when the
  // calling thread is delivering an update notification: a release there would stop the
  // update manager, whose thread it is, and wait for the delivery it runs in.
  static bool RefusesReleaseHere();
  // Has no effect.
  void SetProperty(const char* key, const char* value) override;
  // The stored value text, valid until the object is released; null when not initialised
  // or for a key never stored.
  const char* GetProperty(const char* key) override;
  // A new result the caller owns; null only when memory runs out. A null path is taken as
  // "".
  IJzResult* SyncScanFile(const char* path, void* reserved) override;
  IJzResult* SyncScanFileW(const wchar_t* path, void* reserved) override;
  // Results carry the path "mem". A null buffer is refused with status 1 once initialised.
  IJzResult* SyncScanMem(const void* buffer, unsigned length, void* reserved) override;
  // fn is called exactly once per request, never on the calling thread, with a result it
  // then owns (released here when fn is null).
  void ASyncScanFile(const char* path, void* reserved, JzResultCallback fn, void* user) override;
  void ASyncScanFileW(const wchar_t* path, void* reserved, JzResultCallback fn,
                      void* user) override;
  void ASyncScanMem(const void* buffer, unsigned length, void* reserved, JzResultCallback fn,
                    void* user) override;
  const char* GetErrorString(long code) override;
  void SetUpdateCallBack(ISDKUpdateCallback* callback) override;
  void SetSDKCallBack(ISDKMainCallback* callback) override;
  void SetControlState(int state) override;
  // Null request: null. Kind 0 and 1 as the path and buffer scans (a length above
  // 4 GiB - 1 is refused with status 1); kind 3 scans a process (status 2 while not
  // initialised); kind 2 and any other kind: status 3.
  IJzResult* SyncScan(IJzScanInfo* request) override;
  // As SyncScan, answered through fn; a null request is answered with status 3.
  void ASyncScan(IJzScanInfo* request, JzResultCallback fn, void* user) override;

  // An installed update (1 basic module, 2 virus database): offered to the host's update
  // callback first; otherwise module 2 makes every engine reload (nothing to reload while
  // the object has no scan manager). True, also when nothing was reloaded. Takes no lock.
  // REQUIRES: no
  // Release of this object runs meanwhile; the pipeline share's delivery makes its Release
  // wait (CScanPipelineShare::WithdrawFromUpdates).
  bool OnUpdate(int module) override;

 private:
  long InitLocked(const char* config);
  void Uninit() noexcept;
  bool CreatePropertyStore() noexcept;
  // The update manager's versions, as the pipeline read them at its start, as the
  // properties "jz_basic_version" and "jz_engine_version".
  void StoreVersions(const CScanPipelineShare& pipeline);
  void SetPropertyData(const char* name, const char* data, size_t length);

  // The UTF-8 form of a wide path: through the base library while this object holds it,
  // else by the header's own converter (so nothing of the base library is touched).
  std::string PathToUtf8(const wchar_t* path) const;
  // An error result for `path`: from the pool while initialised, from the heap otherwise;
  // null when memory runs out.
  IJzResult* ErrorResult(const std::string& path, long status) const;
  // Hands a finished synchronous result to the result log, while the base library is held.
  IJzResult* Logged(IJzResult* result) const;
  // Answers `done` on an answer thread with a heap error result of `status` for a copy of
  // `path`; when `logged`, the result goes to the result log first.
  static void AnswerLater(const std::string& path, long status, bool logged,
                          IScanPipeline::ResultDone done);
  // An asynchronous request this object refuses itself: answered on an answer thread and,
  // like its synchronous twin, logged once while the base library is held.
  void Refuse(const std::string& path, long status, IScanPipeline::ResultDone done) const;
  // The answer to an asynchronous request while not initialised: status 2, on an answer
  // thread, not logged.
  static void InitFailed(const std::string& path, IScanPipeline::ResultDone done);

  std::atomic<bool> initialised_{false};
  std::mutex mutex_;  // held for the whole of Init and of Uninit
  std::atomic<CJzScanMgr*> scan_mgr_{nullptr};
  std::atomic<ISDKUpdateCallback*> host_update_callback_{nullptr};
  std::shared_ptr<CJzStringPropertys> properties_;
  // Whether this object's own InitBase succeeded; only that reference is dropped.
  std::atomic<bool> holds_base_{false};
};

// Wraps a C result callback with its user value: calls fn(result, user), or releases the
// result when fn is null. Never throws out of the call.
IScanPipeline::ResultDone CallResultCallBack(JzResultCallback fn, void* user);

#endif  // API_JZ_SCAN_ENGINE_IMPL_H_
