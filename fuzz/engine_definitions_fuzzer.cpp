// Fuzz target: the stand-in engines' definitions files, the local engine's signatures and
// the cloud engine's verdicts. Both files of the engine profile hold the input; the
// engines reload them as after a virus-database update, and a few buffers are then scanned
// with what they loaded. An engine keeps its definitions when a reload fails, so both files
// are first emptied and reloaded: each input starts from the same definitions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/single_instance.h"
#include "fuzz_scan_engine.h"
#include "fuzz_sdk_root.h"
#include "jzsdk/jzsdk.h"
#include "scan/jz_scan_mgr.h"

namespace {

constexpr char kSignatures[] = "conf/fuzz_signatures.txt";
constexpr char kVerdicts[] = "conf/fuzz_verdicts.txt";

// The sample profile with each engine's definitions in the files above.
const char kProfile[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<profile>\n"
    "  <setting/>\n"
    "  <scanners>\n"
    "    <scanner id=\"1\" clsid=\"5B0C47E1-2D6A-4F3B-9C11-7E40A2356D01\" name=\"cloud\""
    " path=\"libmodule_jzscanengbase.so\"><private verdicts=\"fuzz_verdicts.txt\"/></scanner>\n"
    "    <scanner id=\"2\" clsid=\"5B0C47E1-2D6A-4F3B-9C11-7E40A2356D02\" name=\"local\""
    " path=\"libmodule_jzscanengbase.so\"><private signatures=\"fuzz_signatures.txt\"/>"
    "</scanner>\n"
    "  </scanners>\n"
    "  <dispatchrules><scan><dispatchrule type=\"file\" subscribe_scanners=\"1,2\"/></scan>"
    "</dispatchrules>\n"
    "  <filetype><archive value=\"3,4,5,6,7,8\" extinclude=\"jar\" extexclude=\"docx\"/>"
    "</filetype>\n"
    "</profile>\n";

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
    root.Write("conf/JzEngConf.xml", kProfile);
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
