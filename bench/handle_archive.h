// The race both handling benchmarks run: the archive they handle, 64 MiB in 1,000 stored
// members of random bytes, 10 of them infected, written with libzip, against the peer a
// user would reach for, `zip -d` of the infected members on a copy, then `sync` (Debian
// zip, coreutils); each run on a fresh copy.
#ifndef BENCH_HANDLE_ARCHIVE_H_
#define BENCH_HANDLE_ARCHIVE_H_

#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline constexpr int kArchiveMembers = 1000;
inline constexpr int kInfectedEvery = 100;  // 10 infected members
inline constexpr size_t kMemberBytes = size_t{64} << 10;
inline const std::string kTrojan = "JZSDK-TEST-TROJAN";

inline std::string MemberName(int index) { return "member" + std::to_string(index) + ".bin"; }

// Writes the archive; false when libzip refuses.
inline bool WriteArchive(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return false;
  std::mt19937 random(11);
  std::vector<std::string> contents(kArchiveMembers);
  for (int index = 0; index < kArchiveMembers; ++index) {
    std::string& data = contents[index];
    data.resize(kMemberBytes);
    for (char& byte : data) byte = static_cast<char>(random());
    if (index % kInfectedEvery == 0) data.replace(kMemberBytes / 2, kTrojan.size(), kTrojan);
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    const zip_int64_t at = zip_file_add(archive, MemberName(index).c_str(), source, 0);
    if (at < 0 ||
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0) != 0) {
      zip_discard(archive);
      return false;
    }
  }
  return zip_close(archive) == 0;
}

// `zip -d` of the infected members on `path`, then `sync`; seconds, or -1 on a failure.
inline double PeerSeconds(const std::string& path) {
  std::string command = "zip -q -d '" + path + "'";
  for (int index = 0; index < kArchiveMembers; index += kInfectedEvery) {
    command += " " + MemberName(index);
  }
  command += " && sync";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  if (status != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
}

// How a handling benchmark runs: three times, each run's time the handling time it sets.
inline void RaceRuns(benchmark::internal::Benchmark* benchmark) {
  benchmark->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

// A benchmark's scratch folder holding the archive and the copy each run works on, and the
// times of both sides over the runs.
class HandleRace {
 public:
  HandleRace() {
    char pattern[] = "/tmp/jzsdk-handle-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    directory_ = pattern;
    ready_ = WriteArchive(directory_ + "/original.zip");
  }
  ~HandleRace() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  HandleRace(const HandleRace&) = delete;
  HandleRace& operator=(const HandleRace&) = delete;

  // False when the folder or the archive could not be made.
  bool ready() const { return ready_; }
  const std::string& directory() const { return directory_; }
  // The copy a run handles, made afresh by FreshCopy.
  std::string work() const { return directory_ + "/work.zip"; }
  void FreshCopy() const {
    std::filesystem::copy_file(directory_ + "/original.zip", work(),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // After a run's handling took `handle_seconds`: times the peer on a fresh copy, and makes
  // the handling time the run's. False, with the benchmark skipped, when `zip -d` failed.
  bool Compare(benchmark::State& state, double handle_seconds) {
    FreshCopy();
    const double peer_seconds = PeerSeconds(work());
    if (peer_seconds < 0) {
      state.SkipWithError("zip -d failed");
      return false;
    }
    state.SetIterationTime(handle_seconds);
    handle_total_ += handle_seconds;
    peer_total_ += peer_seconds;
    return true;
  }
  // The peer's mean time and the ratio handling / peer, as counters.
  void Report(benchmark::State& state) const {
    if (peer_total_ <= 0) return;
    state.counters["zip_d_seconds"] = peer_total_ / static_cast<double>(state.iterations());
    state.counters["ratio"] = handle_total_ / peer_total_;
  }

 private:
  std::string directory_;
  bool ready_ = false;
  double handle_total_ = 0;
  double peer_total_ = 0;
};

}  // namespace bench

#endif  // BENCH_HANDLE_ARCHIVE_H_
