/*
 * Holds settings as typed keys grouped by section: construction registers the keys with their
 * starting values, and Init walks the same list to load values from an INI file. The reader is
 * shared state for the time of the load, where ReadIniInt and ReadIniString reach the file through
 * it. After a successful Init it is gone, and the getters answer from the key objects alone.
 */
#include "base/sdk_config.h"

#include <chrono>
#include <cstdint>

#include "hullapi/hullapi_string.h"

CSdkConfig::CSdkConfig() { InitDefaults(); }

// Run once, by the constructor, so that the section list exists before Init walks it; a second run
// would append every section again.
void CSdkConfig::InitDefaults() {
  InitScanKeys();
  InitUpdateKeys();
  InitHandleKeys();
  InitDebugKeys();
  InitIdentityKeys();
}

// The two maps are not split by section and lookups take a bare name, so a name has to be unique
// across all sections. The section list keeps the name pointers themselves, so names must outlive
// this object, as string literals do.
void CSdkConfig::RegisterSection(const wchar_t* section, std::initializer_list<KeyDefault> keys) {
  KeyNames names;
  for (const KeyDefault& key : keys) {
    // {L"workerthread", false, 4} becomes an integer key starting at 4;
    // {L"private_cloudquery_addr", true, 0} becomes a text key starting empty, its 0 unused.
    if (key.is_text)
      stringKeys.emplace(key.name,
                         std::make_unique<IniConfigKey<std::wstring>>(key.name, std::wstring()));
    else
      intKeys.emplace(key.name, std::make_unique<IniConfigKey<int>>(key.name, key.default_value));
    names.push_back(key.name);
  }
  sections.emplace_back(section, std::move(names));
}

void CSdkConfig::InitScanKeys() {
  RegisterSection(L"scan", {
                               {L"use_yak", false, 1},
                               {L"use_yak_mpe", false, 1},
                               {L"use_yak_pua", false, 1},
                               {L"use_yak_heuristic", false, 1},
                               {L"use_yak_sildloading", false, 1},
                               {L"usecloudquery", false, 1},
                               {L"scan_level", false, 100},
                               {L"max_pdf_size", false, 10},
                               {L"workerthread", false, 4},
                               {L"max_scantasklimit", false, 0},
                               {L"max_batchquery_limit", false, 15},
                               {L"need_calchash", false, 1},
                               {L"private_cloudquery_addr", true, 0},
                               {L"check_cqonline_interval", false, 20},
                               {L"check_cqonline_count", false, 3},
                               {L"get_package_levels", false, 0},
                               {L"package_found_virus_continue", false, 0},
                               {L"package_scan_with_handle", false, 0},
                               {L"recognize_threat_virus", false, 0},
                               {L"use_process_vm_readv", false, 1},
                               {L"pack_extract_maxfilesize", false, 0},
                           });
}

void CSdkConfig::InitUpdateKeys() {
  RegisterSection(L"update", {
                                 {L"first_autoupdate_time_limit", false, 600},
                                 {L"autoupdate_interval", false, 1800},
                                 {L"sdk_is_public_update", false, 1},
                                 {L"sdk_update_self", false, 1},
                                 {L"sdk_private_update", true, 0},
                             });
}

void CSdkConfig::InitHandleKeys() {
  RegisterSection(L"handle", {
                                 {L"handlerthread", false, 4},
                                 {L"max_handletasklimit", false, 0},
                                 {L"sdk_only_repair", false, 0},
                             });
}

void CSdkConfig::InitDebugKeys() { RegisterSection(L"debug", {{L"update_test_mode", false, 0}}); }

// Who this installation is: two texts for the update service, and the asset id and asset
// OID (decimal texts) for the cloud engine and the cloud query client.
void CSdkConfig::InitIdentityKeys() {
  RegisterSection(L"identity", {
                                   {L"identity_a", true, 0},
                                   {L"identity_b", true, 0},
                                   {L"asset_id", true, 0},
                                   {L"asset_oid", true, 0},
                               });
}

// When the reader finds the file invalid, this returns before any key is touched, so the keys keep
// the values they had.
bool CSdkConfig::Init(const char* path) {
  reader = std::make_unique<CIniReader>();
  const auto start = std::chrono::steady_clock::now();
  reader->Load(path);
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  CLogStream<LOG_INFO>() << L"erase span [" << static_cast<long long>(elapsed.count()) << L"]us\n";
  if (!reader->IsValid()) {
    CLogStream<LOG_ERROR>() << L"InValid Config " << L"\n";
    return false;
  }
  // The reader must still be set here: without one ReadIniInt answers -1 and ReadIniString an
  // empty text.
  LoadValues();
  reader.reset();
  return true;
}

// The registered sections drive the load, so an entry of the file that was never registered is
// ignored. Each name is tried in both maps because the list does not record its type.
void CSdkConfig::LoadValues() {
  for (const auto& [section, names] : sections) {
    for (const wchar_t* name : names) {
      if (auto found = intKeys.find(name); found != intKeys.end())
        found->second->Load(*this, section);
      if (auto found = stringKeys.find(name); found != stringKeys.end())
        found->second->Load(*this, section);
    }
  }
}

// Tells whether a key is registered, not whether the file set it; this separates an unknown name
// from a key whose value is -1.
bool CSdkConfig::Has(const wchar_t* key) const {
  if (key == nullptr) return false;
  return intKeys.count(key) != 0 || stringKeys.count(key) != 0;
}

// A text key also answers -1: asset_id, for example, is found only in stringKeys.
int CSdkConfig::GetInt(const wchar_t* key) const {
  if (key == nullptr) return -1;
  auto found = intKeys.find(key);
  return found == intKeys.end() ? -1 : found->second->GetValue();
}

std::wstring CSdkConfig::GetString(const wchar_t* key) const {
  if (key == nullptr) return std::wstring();
  auto found = stringKeys.find(key);
  return found == stringKeys.end() ? std::wstring() : found->second->GetValue();
}

int ReadIniInt(const CSdkConfig& store, const wchar_t* section, const wchar_t* key) {
  if (store.reader == nullptr) return -1;
  int64_t value = store.reader->GetInt(WToUtf8(section), WToUtf8(key));
  // The low 32 bits, as a signed number: 4294967295 reads as -1, 4294967296 as 0.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::wstring ReadIniString(const CSdkConfig& store, const wchar_t* section, const wchar_t* key) {
  if (store.reader == nullptr) return std::wstring();
  std::string value = store.reader->GetString(WToUtf8(section), WToUtf8(key));
  // Converted as a C string, so the text ends at the first zero byte.
  return value.empty() ? std::wstring() : Utf8ToW(value.c_str());
}
