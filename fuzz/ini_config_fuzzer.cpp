// Fuzz target: the INI configuration file a host names in Init, read into the settings
// facade the way Init reads it, then looked up as the components look it up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"
#include "fuzz_sdk_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::FuzzSdkRoot::Get().Write("conf/fuzz.ini", data, size);
  CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
  if (settings == nullptr) fuzzing::SetUpFailed("no settings facade");
  settings->Load(path.c_str());
  // A number, two texts read from UTF-8, and a flag.
  int32_t workers = 0;
  settings->GetIntValue(L"workerthread", workers);
  std::wstring text;
  settings->GetStringValue(L"private_cloudquery_addr", text);
  settings->GetStringValue(L"identity_a", text);
  settings->GetFlagValue(L"use_yak");
  settings->Release();
  return 0;
}
