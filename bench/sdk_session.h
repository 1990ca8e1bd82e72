// libjzsdk.so opened from the SDK root being measured and initialised with a private copy of
// the sample INI, some keys changed; released when the session ends.
#ifndef BENCH_SDK_SESSION_H_
#define BENCH_SDK_SESSION_H_

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "jzsdk_library.h"
#include "sdk_root.h"

namespace bench {

// The library stays loaded for the whole process, as a host keeps it.
inline e2e::JzsdkLibrary& Library() {
  static e2e::JzsdkLibrary library(SdkRoot() + "libjzsdk.so");
  return library;
}

// One SyncScanMem of `buffer`; true when it answered a successful scan with both digests,
// which every comparison of the synchronous road needs.
inline bool SyncScanMemCompletes(const std::string& buffer) {
  ScanResultRecord* record =
      Library().SyncScanMem(buffer.data(), static_cast<unsigned>(buffer.size()), nullptr);
  if (record == nullptr) return false;
  const bool complete =
      record->errorCode == 0 && record->fileMd5 != nullptr && record->fileSha1 != nullptr;
  record->Free(record);
  return complete;
}

class SdkSession {
 public:
  // `overrides` maps a key of the sample INI to the value it takes instead.
  using Overrides = std::map<std::string, std::string>;

  explicit SdkSession(const Overrides& overrides) {
    char pattern[] = "/tmp/jzsdk-bench-XXXXXX.ini";
    const int fd = mkstemps(pattern, 4);
    if (fd < 0) return;
    close(fd);
    config_ = pattern;
    std::ofstream(config_) << Rewritten(overrides);
    if (!Library().Missing().empty()) return;
    created_ = Library().GetInstance(&e2e::kScanEngineId) == 0;
    ready_ = created_ && Library().Init(&e2e::kScanEngineId, config_.c_str()) == 0;
  }
  ~SdkSession() {
    if (created_) Library().Release(&e2e::kScanEngineId);
    if (!config_.empty()) unlink(config_.c_str());
  }
  SdkSession(const SdkSession&) = delete;
  SdkSession& operator=(const SdkSession&) = delete;

  // Only the local engine scans, with `workers` scan threads: the figures then compare with
  // the stand-in local engine called directly.
  static Overrides LocalOnly(int workers) {
    return {{"usecloudquery", "0"}, {"workerthread", std::to_string(workers)}};
  }

  bool ready() const { return ready_; }

 private:
  // The sample INI, line by line, with the value of every overridden key replaced.
  static std::string Rewritten(const Overrides& overrides) {
    std::ifstream sample(SdkRoot() + "conf/jzsdk.ini");
    std::ostringstream out;
    for (std::string line; std::getline(sample, line);) {
      const size_t equals = line.find('=');
      const auto found =
          equals == std::string::npos ? overrides.end() : overrides.find(line.substr(0, equals));
      out << (found == overrides.end() ? line : found->first + "=" + found->second) << '\n';
    }
    return out.str();
  }

  std::string config_;
  bool created_ = false;  // GetInstance made the scan engine object
  bool ready_ = false;
};

}  // namespace bench

#endif  // BENCH_SDK_SESSION_H_
