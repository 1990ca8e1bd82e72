// The stand-in external updater "OfflineUpdate": "OfflineUpdate -u main|viruslib" installs
// the module's update from the source folder when it is newer than the installed version,
// writing its pid file while it runs. It exits 1 when it installed something, 0 when there
// was nothing to install, 3 on an error, and ends on SIGUSR2.
//
// "OfflineUpdate.conf" beside the program, lines of key=value:
//   source=DIR          the folder that tools/jzsdk-publish published into
//   hang=N              sleep N seconds before anything else (a hung updater)
//   ignore_sigusr2=1    keep running on SIGUSR2
//   exit=N              exit with N instead of installing
//   signal=N            end by signal N instead of installing
//   pid=TEXT            write TEXT as the pid file's line instead of the process id; "-"
//                       writes no pid file
#include <mspack.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "update_manifest.h"

namespace {

char pid_path[4096];

void EndOnSignal(int) {
  unlink(pid_path);
  _exit(0);
}

// Waits `seconds` for a signal of `ending` (blocked by the caller) and ends the program on
// one as its handler would. Taking the signal here, not in a handler, makes it act at once
// even under a runtime that defers handlers to its next intercepted call (ThreadSanitizer
// does), where a signal that came just before the wait would sleep through all of it.
void Hang(long seconds, const sigset_t& ending) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const time_t deadline = now.tv_sec + seconds;
  for (timespec left{seconds, 0}; left.tv_sec > 0;) {
    const int taken = sigtimedwait(&ending, nullptr, &left);
    if (taken > 0) EndOnSignal(taken);
    if (taken < 0 && errno != EINTR) return;
    clock_gettime(CLOCK_MONOTONIC, &now);
    left = timespec{deadline - now.tv_sec, 0};
  }
}

std::string ProgramFolder() {
  char path[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string text(path, static_cast<size_t>(length));
  return text.substr(0, text.rfind('/') + 1);
}

std::map<std::string, std::string> ReadConf(const std::string& path) {
  std::map<std::string, std::string> conf;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) conf[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return conf;
}

// Extracts the member `name` of `cab` to `target`, by a new file renamed into place.
bool InstallMember(const std::string& cab, const std::string& name, const std::string& target) {
  mscab_decompressor* decompressor = mspack_create_cab_decompressor(nullptr);
  if (decompressor == nullptr) return false;
  bool installed = false;
  if (mscabd_cabinet* cabinet = decompressor->open(decompressor, cab.c_str())) {
    for (mscabd_file* file = cabinet->files; file != nullptr; file = file->next) {
      if (name != file->filename) continue;
      const std::string staging = target + ".new";
      installed = decompressor->extract(decompressor, file, staging.c_str()) == MSPACK_ERR_OK &&
                  std::rename(staging.c_str(), target.c_str()) == 0;
      break;
    }
    decompressor->close(decompressor, cabinet);
  }
  mspack_destroy_cab_decompressor(decompressor);
  return installed;
}

int Install(const std::string& root, const std::string& source, const std::string& kind) {
  standin::UpdateManifest manifest;
  if (source.empty() || !standin::ReadManifest(source, kind, manifest)) return 0;
  if (!standin::IsNewerVersion(manifest.version, standin::ReadInstalledVersion(root, kind)))
    return 0;
  const std::string token = "%productpath%/";
  for (const standin::UpdatePackage& package : manifest.packages) {
    if (package.location.compare(0, token.size(), token) != 0) return 3;
    const std::string folder = root + package.location.substr(token.size());
    if (!InstallMember(package.cab, package.name, folder + package.name)) return 3;
  }
  return standin::WriteInstalledVersion(root, kind, manifest.version) ? 1 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "-u") != 0 ||
      (std::strcmp(argv[2], "main") != 0 && std::strcmp(argv[2], "viruslib") != 0)) {
    std::fprintf(stderr, "usage: OfflineUpdate -u main|viruslib\n");
    return 3;
  }
  const std::string root = ProgramFolder();
  std::map<std::string, std::string> conf = ReadConf(root + "OfflineUpdate.conf");
  std::snprintf(pid_path, sizeof pid_path, "%s.Offline_update_sdk.pid", root.c_str());
  // SIGUSR2, unless ignored, stays blocked from before the pid file tells a watcher that the
  // updater runs until the hang is over, so the hang takes it (an ignored one is left out:
  // Linux keeps a blocked ignored signal pending). Unblocking then runs the handler on one
  // that is still pending.
  sigset_t ending;
  sigemptyset(&ending);
  const bool ignore_sigusr2 = conf["ignore_sigusr2"] == "1";
  if (!ignore_sigusr2) sigaddset(&ending, SIGUSR2);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  std::signal(SIGUSR2, ignore_sigusr2 ? SIG_IGN : &EndOnSignal);
  const auto pid_text = conf.find("pid");
  if (pid_text == conf.end() || pid_text->second != "-") {
    if (FILE* pid_file = std::fopen(pid_path, "w")) {
      if (pid_text == conf.end()) {
        std::fprintf(pid_file, "%d\n", static_cast<int>(getpid()));
      } else {
        std::fprintf(pid_file, "%s\n", pid_text->second.c_str());
      }
      std::fclose(pid_file);
    }
  }
  Hang(std::atol(conf["hang"].c_str()), ending);
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
  int code;
  if (!conf["signal"].empty()) {
    unlink(pid_path);
    std::signal(std::atoi(conf["signal"].c_str()), SIG_DFL);
    raise(std::atoi(conf["signal"].c_str()));
    code = 3;
  } else if (!conf["exit"].empty()) {
    code = std::atoi(conf["exit"].c_str());
  } else {
    code = Install(root, conf["source"], argv[2]);
  }
  unlink(pid_path);
  return code;
}
