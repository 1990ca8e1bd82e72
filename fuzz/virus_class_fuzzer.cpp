// Fuzz target: the virus-class table "VirusClass.xml", loaded into a table of its own for
// every input as the scan-result building loads it, then asked to classify engine reports
// of both engines with plain, dotted and mobile-style virus names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/bags/common_bundle.h"
#include "fuzz_sdk_root.h"
#include "jz_item_keys.h"
#include "scan/virus_class/virus_class_mgr.h"

namespace {

_nrx_smart_ptr_t<IASBundle> Report(int32_t scanner_id, const wchar_t* virus_name) {
  _nrx_smart_ptr_t<IASBundle> report = MakeASBundle();
  if (!report) fuzzing::SetUpFailed("no bundle");
  report->SetInt32(item_keys::kScannerId, scanner_id);
  if (virus_name != nullptr) report->SetWString(item_keys::kVirusName, virus_name);
  report->SetInt32("threat_virus", 1);
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::FuzzSdkRoot::Get().Write("conf/VirusClass.xml", data, size);
  _nrx_smart_ptr_t<IASBundle> options = MakeASBundle();
  if (!options) fuzzing::SetUpFailed("no bundle");
  options->SetWString(VirusClass::kConfigFilePath, std::wstring(path.begin(), path.end()).c_str());
  VirusClass::CVirusClassMgr table;
  if (table.Load(options.Get()) != 0) return 0;
  for (int32_t scanner_id : {1, 2, 3})
    for (const wchar_t* name :
         {static_cast<const wchar_t*>(nullptr), L"", L"EICAR-Test-File", L"Trojan.Win32.Agent",
          L"Android/Spy.Gen", L"Android/Nothing", L"M/Spy", L"a.b/c"})
      for (const wchar_t* language : {static_cast<const wchar_t*>(nullptr), L"en-us"}) {
        _nrx_smart_ptr_t<IASBundle> output = MakeASBundle();
        if (!output) fuzzing::SetUpFailed("no bundle");
        table.Classify(Report(scanner_id, name).Get(), output.Get(), language);
      }
  return 0;
}
