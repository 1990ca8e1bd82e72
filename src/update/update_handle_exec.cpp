/*
 * Runs the external updater program for the update manager and reports what it installed. Init
 * finds the program and reads the installed versions; Start puts RunPass on the worker, which runs
 * the program for "main" and then for "viruslib", turning each exit code into a possible callback.
 * Stop and the watchdog's expiry come from other threads and end the run through child_, which
 * tells them whether an updater is running. Init has to succeed before Start, because the pass
 * uses the paths it sets.
 */
#include "update/update_handle_exec.h"

#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <fstream>
#include <thread>
#include <utility>

#include "base/loader/module_object.h"
#include "base/logging/logger.h"
#include "base/threads/timer.h"
#include "hullapi/hullapi_string.h"
#include "update/update_info_version.h"
#include "update/updater_stack_dump.h"

namespace {

// Both timings are shared by all handlers; the watchdog's 86400 seconds are 24 hours. They are
// atomic because different threads read them.
std::atomic<unsigned long> watchdog_seconds{86400};
std::atomic<long> grace_milliseconds{3000};

std::string PathText(const wchar_t* path) {
  return path != nullptr ? WidePathToUtf8(path) : std::string();
}

// The leading decimal number of the pid file's first line (at most 9 characters); 0 when
// the file is absent or the line does not start with a digit.
pid_t ReadPidFile(const std::string& path) {
  std::ifstream file(path);
  char line[10] = {};
  // The buffer holds 9 characters and the terminator. A longer line makes getline fail but still
  // leaves its first 9 characters, which gcount reveals. Nine digits reach at most 999999999,
  // which fits a 32-bit pid_t.
  if (!file.getline(line, sizeof line) && file.gcount() == 0) return 0;
  pid_t pid = 0;
  for (const char* at = line; std::isdigit(static_cast<unsigned char>(*at)); ++at)
    pid = pid * 10 + (*at - '0');
  return pid;
}

}  // namespace

void CUpdateHandleExec::SetTimingsForTest(unsigned long watchdog, std::chrono::milliseconds grace) {
  watchdog_seconds = watchdog;
  grace_milliseconds = static_cast<long>(grace.count());
}

// The worker's task holds `this`, so it has to be stopped before the members go away.
CUpdateHandleExec::~CUpdateHandleExec() { Stop(); }

// The identity texts are not used here. The results of the version reads are not checked, so they
// cannot make Init fail.
bool CUpdateHandleExec::Init(std::string, std::string) {
  NrxBase::CModuleObject base(NRX_MODULE_BASE);
  if (!base) {
    CLogStream<LOG_ERROR>() << L"load nrxbase Failed\n";
    return false;
  }
  special_value_ = _nrx_smart_ptr_t<ISpecialValue>(base);
  if (!special_value_) {
    CLogStream<LOG_ERROR>() << L"Create SpecialValue Failed\n";
    return false;
  }
  product_dir_ = PathText(special_value_->GetProductDir());
  program_ = product_dir_ + "OfflineUpdate";
  // Without an absolute product folder the program, its pid file and its stack file would
  // be taken from the host's working directory.
  struct stat info;
  if (product_dir_.empty() || product_dir_[0] != '/' || stat(program_.c_str(), &info) != 0) {
    CLogStream<LOG_ERROR>() << L"OfflineUpdate not exist\n";
    return false;
  }
  // Leaves only the execute bits for owner, group and others; Init goes on even when this fails.
  chmod(program_.c_str(), 0111);
  const std::string config_dir = PathText(special_value_->GetConfigDir());
  ReadUpdateInfoVersion(config_dir + "basicupdateinfo.json", "antivirussdk_client", basic_version_);
  ReadUpdateInfoVersion(config_dir + "engineupdateinfo.json", "torvan_pldar_virus",
                        engine_version_);
  return true;
}

void CUpdateHandleExec::Uninit() {
  // The worker reads program_ and product_dir_, so it is stopped before they are cleared. Clearing
  // also ends the validity of the version pointers handed out earlier.
  Stop();
  basic_version_.clear();
  engine_version_.clear();
  program_.clear();
  product_dir_.clear();
}

bool CUpdateHandleExec::Start() {
  worker_.Start([this] { RunPass(); });
  return true;
}

void CUpdateHandleExec::Stop() {
  // The order matters. The stop request comes first so that the "viruslib" run does not start once
  // the "main" run has been killed. The updater is killed before worker_.Stop() because the worker
  // stays in child_.Run while the updater is running.
  worker_.RequestStop();
  KillUpdater();
  worker_.Stop();
}

void CUpdateHandleExec::SetCallback(ISDKUpdateCallback* callback) { callback_ = callback; }

void CUpdateHandleExec::RunPass() {
  if (RunUpdateCommand("main")) {
    // The pointer is loaded once, so the null test and the call see the same value even if
    // SetCallback changes it in between. The second run follows whether or not the first installed
    // anything.
    if (ISDKUpdateCallback* callback = callback_) callback->OnUpdate(1);
  }
  if (RunUpdateCommand("viruslib")) {
    if (ISDKUpdateCallback* callback = callback_) callback->OnUpdate(2);
  }
}

bool CUpdateHandleExec::RunUpdateCommand(const char* kind) {
  if (worker_.Stopping()) return false;
  // This text is only for the log; the child gets its arguments as a separate list, so a space in
  // the product path does not split them.
  const std::wstring command = Utf8PathToWide((program_ + " -u " + kind).c_str());
  CUpdaterChild::Outcome outcome;
  {
    // The inner block limits the timer's life to this one run, so each run gets the full time.
    CTimer watchdog(watchdog_seconds);
    outcome = child_.Run({program_, "-u", kind}, worker_.StopFlag());
  }
  // A cancelled run ends without a log line; any other spawn error is logged.
  if (outcome.spawn_error == ECANCELED) return false;
  if (outcome.spawn_error != 0) {
    CLogStream<LOG_ERROR>() << L"system error,code: " << outcome.spawn_error << L"\n";
    return false;
  }
  // The low seven bits of a wait status hold the signal that ended the process, and are 0 after a
  // normal exit. Status 9 means SIGKILL, while 0x0100 passes this test and gives exit code 1
  // below.
  if ((outcome.status & 0x7f) != 0) {
    // Bits 8 to 15, where an exit code would stand, not the signal number.
    CLogStream<LOG_ERROR>() << command << L" exit exception code: "
                            << ((outcome.status >> 8) & 0xff) << L"\n";
    return false;
  }
  const int code = WEXITSTATUS(outcome.status);
  // Only 1 counts as installed. Any other code, 0 included, is logged and answers false, as does a
  // 1 that arrives once a stop was requested.
  if (code == 1 && !worker_.Stopping()) return true;
  CLogStream<LOG_ERROR>() << command << L" exit,code: " << code << L"\n";
  return false;
}

void CUpdateHandleExec::OnUpdateTimeout() {
  CLogStream<LOG_ERROR>() << L"OflineUpdate do Update over 24h, exit\n";
  // The stacks can only be taken from a live process, so the dump comes before the kill.
  DumpUpdaterStack();
  KillUpdater();
}

void CUpdateHandleExec::DumpUpdaterStack() {
  const pid_t child = child_.Running();
  if (child > 0) AppendStackDump(child, product_dir_ + "offlineupdate_stack.txt");
}

void CUpdateHandleExec::KillUpdater() {
  const pid_t child = child_.Running();
  if (child <= 0) return;
  // The pid file serves the log alone; the signals go to the child started here, whatever the file
  // says.
  CrossCheckPidFile(child);
  CLogStream<LOG_INFO>() << L"Exit Update Process: " << child << L"\n";
  if (!child_.Signal(SIGUSR2)) return;
  // The grace ends early once the updater has ended.
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_milliseconds.load());
  // Looks every 5 ms, for 3000 ms by default. The steady clock keeps a change of the system time
  // from stretching or cutting the grace.
  while (child_.StillRunning() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ForceKillUpdater();
}

void CUpdateHandleExec::ForceKillUpdater() {
  // The updater may have ended during the grace, in which case nothing is logged or sent.
  if (!child_.StillRunning()) return;
  CLogStream<LOG_INFO>() << L"Terminate Update Process\n";
  child_.Signal(SIGKILL);
}

void CUpdateHandleExec::CrossCheckPidFile(pid_t child) {
  const pid_t named = ReadPidFile(product_dir_ + ".Offline_update_sdk.pid");
  // A missing or unreadable pid file gives 0 and is passed over silently.
  if (named > 0 && named != child)
    CLogStream<LOG_ERROR>() << L"pid file names process " << named << L", not the running updater "
                            << child << L"\n";
}
