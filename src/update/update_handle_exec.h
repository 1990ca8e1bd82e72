// The update handler that runs the external updater program.
#ifndef UPDATE_UPDATE_HANDLE_EXEC_H_
#define UPDATE_UPDATE_HANDLE_EXEC_H_

#include <atomic>
#include <chrono>
#include <string>

#include "base/object/nrx_smart_ptr.h"
#include "nrx_base.h"
#include "update/update_handle.h"
#include "update/update_worker.h"
#include "update/updater_child.h"

// Runs the product folder's "OfflineUpdate" twice per pass ("-u main", then "-u viruslib")
// on the update worker, each run under a 24-hour watchdog; a run that exits with 1 has
// installed something and sends the callback code 1 or 2. The versions come from
// "basicupdateinfo.json" and "engineupdateinfo.json" of the configuration folder. Making
// one starts no thread and reads no file.
class CUpdateHandleExec : public IUpdateHandle {
 public:
  CUpdateHandleExec() = default;
  ~CUpdateHandleExec() override;

  bool Init(std::string identity_a, std::string identity_b) override;
  void Uninit() override;
  bool Start() override;
  void Stop() override;
  void SetCallback(ISDKUpdateCallback* callback) override;
  const char* GetBasicVersion() override { return basic_version_.c_str(); }
  const char* GetEngineVersion() override { return engine_version_.c_str(); }

  // The watchdog's expiry, on the timer's thread: dumps the running updater's stacks and
  // ends it. Does nothing when no run is going on.
  void OnUpdateTimeout();

  // One run of the updater with `kind` ("main" or "viruslib"); true when it installed an
  // update (exit code 1) and no stop came.
  bool RunUpdateCommand(const char* kind);

  // Shortens the watchdog and the grace between SIGUSR2 and SIGKILL, for tests.
  static void SetTimingsForTest(unsigned long watchdog_seconds, std::chrono::milliseconds grace);

 private:
  // One pass: the main run, then the virus-library run, each followed by its code.
  void RunPass();
  // Appends the running updater's stacks to "offlineupdate_stack.txt".
  void DumpUpdaterStack();
  // SIGUSR2 to the running updater, then after the grace SIGKILL when it still runs.
  void KillUpdater();
  void ForceKillUpdater();
  // Logs when the pid file names a process other than the running updater.
  void CrossCheckPidFile(pid_t child);

  CUpdateWorker worker_;
  CUpdaterChild child_;
  std::atomic<ISDKUpdateCallback*> callback_{nullptr};
  _nrx_smart_ptr_t<ISpecialValue> special_value_;
  std::string basic_version_;
  std::string engine_version_;
  std::string program_;
  std::string product_dir_;
};

#endif  // UPDATE_UPDATE_HANDLE_EXEC_H_
