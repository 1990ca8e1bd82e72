/*
 * Builds a table of settings at their defaults, then overwrites them from an INI file. The
 * constructor registers the keys section by section. Init parses the file and walks the keys in
 * that same order, each key calling back into ReadIniInt or ReadIniString, which look in the
 * reader that Init holds. After a successful Init the reader is gone, and the getters answer from
 * the two key maps alone.
 */
#include "base/config/sdk_config.h"

#include <chrono>
#include <cstdint>
#include <cwchar>

#include "base/config/config_keys.h"
#include "hullapi/hullapi_string.h"

CSdkConfig::CSdkConfig() { InitDefaults(); }

void CSdkConfig::InitDefaults() {
  InitScanKeys();
  InitUpdateKeys();
  InitHandleKeys();
  InitDebugKeys();
  InitIdentityKeys();
}

void CSdkConfig::RegisterSection(const wchar_t* section) {
  KeyNames names;
  for (const config_keys::RegisteredKey& key : config_keys::kRegisteredKeys) {
    if (std::wcscmp(key.section, section) != 0) continue;
    if (key.type == config_keys::KeyType::kText)
      stringKeys.emplace(key.name,
                         std::make_unique<IniConfigKey<std::wstring>>(key.name, std::wstring()));
    else
      intKeys.emplace(key.name, std::make_unique<IniConfigKey<int>>(key.name, key.default_value));
    // The list keeps the pointer, not a copy, so the key text must outlive the store, as the
    // constants in config_keys do. The maps hold their own copies.
    names.push_back(key.name);
  }
  sections.emplace_back(section, std::move(names));
}

void CSdkConfig::InitScanKeys() { RegisterSection(config_keys::kScanSection); }
void CSdkConfig::InitUpdateKeys() { RegisterSection(config_keys::kUpdateSection); }
void CSdkConfig::InitHandleKeys() { RegisterSection(config_keys::kHandleSection); }
void CSdkConfig::InitDebugKeys() { RegisterSection(config_keys::kDebugSection); }
// Who this installation is: two texts for the update service, and the asset id and asset
// OID (decimal texts) for the cloud engine and the cloud query client.
void CSdkConfig::InitIdentityKeys() { RegisterSection(config_keys::kIdentitySection); }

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
  // Must come before the reset: without a reader each lookup gives -1 or empty text, and the
  // defaults would stay.
  LoadValues();
  reader.reset();
  return true;
}

void CSdkConfig::LoadValues() {
  for (const auto& [section, names] : sections) {
    for (const wchar_t* name : names) {
      // The name list carries no type, so both maps are tried; registration put the name in just
      // one of them.
      if (auto found = intKeys.find(name); found != intKeys.end())
        found->second->Load(*this, section);
      if (auto found = stringKeys.find(name); found != stringKeys.end())
        found->second->Load(*this, section);
    }
  }
}

bool CSdkConfig::Has(const wchar_t* key) const {
  // A null key must stop here, since the lookup would build a std::wstring from it, which is
  // undefined.
  if (key == nullptr) return false;
  return intKeys.count(key) != 0 || stringKeys.count(key) != 0;
}

// A text key gives -1 here just as an unknown one does; Has tells whether the key is registered at
// all.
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
  return value.empty() ? std::wstring() : Utf8ToW(value.c_str());
}
