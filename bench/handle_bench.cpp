// Handling a detected archive by the stand-in local engine, as a handling task calls it
// (borrow an instance, handle one path item, give it back), against the peer a user would
// reach for: `zip -d` of the infected members on a copy, then `sync` (Debian zip,
// coreutils). The archive: 64 MiB in 1,000 stored members, 10 of them infected. Each run
// works on a fresh copy; the ratio handling / peer is reported as a counter, never asserted.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/bags/common_bundle.h"
#include "base/bags/xml_accessors.h"
#include "base/loader/bring_up.h"
#include "base/loader/module_object.h"
#include "base/system/os_calls.h"
#include "fake_content.h"
#include "fake_scan_item.h"
#include "jz_scanner.h"
#include "scan/profile/load_xml_root.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

const std::string kSdkRoot = JZSDK_BENCH_SDK_ROOT;
constexpr int kMembers = 1000;
constexpr int kInfectedEvery = 100;  // 10 infected members
constexpr size_t kMemberBytes = size_t{64} << 10;
const std::string kTrojan = "JZSDK-TEST-TROJAN";

std::string LibraryInSdkRoot() { return kSdkRoot + "libjzsdk.so"; }

std::string MemberName(int index) { return "member" + std::to_string(index) + ".bin"; }

// Writes the archive; false when libzip refuses.
bool WriteArchive(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return false;
  std::mt19937 random(11);
  std::vector<std::string> contents(kMembers);
  for (int index = 0; index < kMembers; ++index) {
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

// The private node of the local engine with the sample signatures.
_nrx_smart_ptr_t<INrxXmlNode> LocalEnginePrivateNode(const std::string& directory) {
  const std::string path = directory + "/profile.xml";
  std::ofstream(path) << "<profile><private signatures=\"signatures.txt\"/></profile>";
  _nrx_smart_ptr_t<INrxXmlNode> root =
      LoadXmlRoot(std::wstring(path.begin(), path.end()).c_str(), L"profile");
  return root ? SelectXmlNode(root, L"private") : _nrx_smart_ptr_t<INrxXmlNode>();
}

_nrx_smart_ptr_t<IJZScanItem> PathItem(const std::string& path) {
  _nrx_smart_ptr_t<IJzFileContent> content;
  MakeObject<engine_test::FakeContent>(
      content, JZ_CONTENT_PATH, std::wstring(path.begin(), path.end()), std::string(), nullptr);
  _nrx_smart_ptr_t<IJZScanItem> item;
  MakeObject<testing_support::CFakeScanItem>(item, std::move(content), MakeASBundle());
  return item;
}

// `zip -d` of the infected members on `path`, then `sync`; seconds, or -1 on a failure.
double PeerSeconds(const std::string& path) {
  std::string command = "zip -q -d '" + path + "'";
  for (int index = 0; index < kMembers; index += kInfectedEvery) command += " " + MemberName(index);
  command += " && sync";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  if (status != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
}

void BM_HandleArchiveAgainstZipDelete(benchmark::State& state) {
  char pattern[] = "/tmp/jzsdk-handle-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return state.SkipWithError("no scratch directory");
  const std::string directory = pattern;
  const std::string original = directory + "/original.zip";
  const std::string work = directory + "/work.zip";
  if (!WriteArchive(original)) return state.SkipWithError("archive not written");
  Base::OsCalls().own_library_path = &LibraryInSdkRoot;
  if (InitBase() != 1) return state.SkipWithError("InitBase failed");
  double handle_total = 0;
  double peer_total = 0;
  {
    NrxBase::CModuleObject module(JZ_MODULE_SCAN_ENGINE_BASE);
    void* out = nullptr;
    _nrx_smart_ptr_t<INrxXmlNode> node = LocalEnginePrivateNode(directory);
    if (!module.IsValid() || module.CreateInstance(CLSID_JzLocalEngine, &out) != NRX_S_OK ||
        !node || static_cast<IJzScanner*>(out)->Init(node.Get()) != NRX_S_OK) {
      state.SkipWithError("no local engine");
    } else {
      IJzScanner* engine = static_cast<IJzScanner*>(out);
      for (auto _ : state) {
        fs::copy_file(original, work, fs::copy_options::overwrite_existing);
        _nrx_smart_ptr_t<IJZScanItem> item = PathItem(work);
        IJZScanItem* items[] = {item.Get()};
        IScannerInstance* instance = nullptr;
        if (engine->AcquireInstance(&instance) != JZ_ACQUIRE_LENT) {
          state.SkipWithError("no instance lent");
          break;
        }
        const auto start = std::chrono::steady_clock::now();
        instance->SetProperty(JZ_PROP_PACKAGE_CONTINUE, L"1");
        instance->SetProperty(JZ_PROP_HANDLE_BY_PATH, L"1");
        const int32_t answer = instance->Handle(items, 1);
        const auto end = std::chrono::steady_clock::now();
        engine->ReleaseInstance(instance);
        instance->Release();
        if (answer != 1) {
          state.SkipWithError("the archive was not handled");
          break;
        }
        const double handle_seconds = std::chrono::duration<double>(end - start).count();
        fs::copy_file(original, work, fs::copy_options::overwrite_existing);
        const double peer_seconds = PeerSeconds(work);
        if (peer_seconds < 0) {
          state.SkipWithError("zip -d failed");
          break;
        }
        state.SetIterationTime(handle_seconds);
        handle_total += handle_seconds;
        peer_total += peer_seconds;
      }
      engine->Release();
    }
  }
  UninitBase();
  std::error_code ignored;
  fs::remove_all(directory, ignored);
  if (peer_total > 0) {
    state.counters["zip_d_seconds"] = peer_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = handle_total / peer_total;
  }
}
BENCHMARK(BM_HandleArchiveAgainstZipDelete)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
