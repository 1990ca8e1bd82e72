// Fuzz target: the stand-in engines' definitions files, the local engine's signatures and
// the cloud engine's verdicts. Both files of the engine profile hold the input; the
// engines reload them as after a virus-database update, and a few buffers are then scanned
// with what they loaded. An engine keeps its definitions when a reload fails, so both files
// are first emptied and reloaded: each input starts from the same definitions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/object/single_instance.h"
#include "fuzz_scan_engine.h"
#include "fuzz_sdk_root.h"
#include "jzsdk/jzsdk.h"
#include "scan/manager/jz_scan_mgr.h"

namespace {

constexpr char kSignatures[] = "conf/fuzz_signatures.txt";
constexpr char kVerdicts[] = "conf/fuzz_verdicts.txt";

// Each engine's definitions file in the sample profile, and the one it reads instead.
struct DefinitionsAttribute {
  const char* sample;
  const char* fuzzed;
};
constexpr DefinitionsAttribute kAttributes[] = {
    {"verdicts=\"cloud_verdicts.txt\"", "verdicts=\"fuzz_verdicts.txt\""},
    {"signatures=\"signatures.txt\"", "signatures=\"fuzz_signatures.txt\""},
};

// The sample profile with each engine's definitions in the files above.
std::string FuzzProfile() {
  std::string profile = fuzzing::FuzzSdkRoot::Get().Read("conf/JzEngConf.xml");
  for (const DefinitionsAttribute& attribute : kAttributes) {
    const size_t at = profile.find(attribute.sample);
    if (at == std::string::npos) fuzzing::SetUpFailed(std::string("no ") + attribute.sample);
    profile.replace(at, std::strlen(attribute.sample), attribute.fuzzed);
  }
  return profile;
}

// Buffers whose bytes or digests the definitions may name: the sample signature texts, the
// sample digest's file and the EICAR test file (whose digest the sample verdicts name).
const std::string& Samples(size_t index) {
  static const std::string samples[] = {
      "JZSDK-TEST-SIGNATURE", "..JZSDK-TEST-TROJAN..", "jzsdk md5 sample\n",
      std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-") + "ANTIVIRUS-TEST-FILE!$H+H*"};
  return samples[index];
}
constexpr size_t kSampleCount = 4;

CJzScanMgr* StartedManager() {
  static CJzScanMgr* manager = [] {
    const fuzzing::FuzzSdkRoot& root = fuzzing::FuzzSdkRoot::Get();
    root.Write("conf/JzEngConf.xml", FuzzProfile());
    root.Write(kSignatures, "");
    root.Write(kVerdicts, "");
    fuzzing::StartScanEngine();
    CJzScanMgr* started = Base::single_instance<CJzScanMgr>::instance();
    if (started == nullptr) fuzzing::SetUpFailed("no scan manager");
    return started;
  }();
  return manager;
}

void ScanSamples() {
  for (size_t i = 0; i < kSampleCount; ++i) {
    const std::string& sample = Samples(i);
    if (ScanResultRecord* record =
            SyncScanMem(sample.data(), static_cast<unsigned>(sample.size()), nullptr)) {
      record->Free(record);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CJzScanMgr* manager = StartedManager();
  const fuzzing::FuzzSdkRoot& root = fuzzing::FuzzSdkRoot::Get();
  root.Write(kSignatures, "");
  root.Write(kVerdicts, "");
  manager->ReloadEngines();
  root.Write(kSignatures, data, size);
  root.Write(kVerdicts, data, size);
  manager->ReloadEngines();
  ScanSamples();
  return 0;
}
