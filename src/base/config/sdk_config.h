// The SDK configuration store: every setting with its built-in default, overridden from the
// INI file that the host names.
#ifndef BASE_CONFIG_SDK_CONFIG_H_
#define BASE_CONFIG_SDK_CONFIG_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/config/ini_config_key.h"
#include "base/config/ini_reader.h"

// Holds the registered keys of config_keys::kRegisteredKeys, section by section. A store is
// built (every key at its default), loaded once with Init, then only read: the getters
// change nothing, so several threads may read one store while nothing loads or destroys it.
// Key names are UTF-8 converted through the base library, so Init needs the base library up.
class CSdkConfig {
 public:
  CSdkConfig();
  CSdkConfig(const CSdkConfig&) = delete;
  CSdkConfig& operator=(const CSdkConfig&) = delete;

  // Loads the INI file at `path` (narrow, handed unchanged to the C library): true when it
  // held at least one section and its values were applied; false, with every key at its
  // default, when it held none. Logs the time spent reading ("erase span [..]us") and, on
  // failure, "InValid Config ". Call once per store.
  bool Init(const char* path);

  // Whether `key` is a registered key of either type.
  bool Has(const wchar_t* key) const;
  // The integer key's value, or -1 when `key` is no integer key.
  int GetInt(const wchar_t* key) const;
  // The text key's value, or empty when `key` is no text key.
  std::wstring GetString(const wchar_t* key) const;
  // GetInt, for callers that pass registered integer keys only.
  int GetIntAt(const wchar_t* key) const { return GetInt(key); }

 private:
  friend int ReadIniInt(const CSdkConfig& store, const wchar_t* section, const wchar_t* key);
  friend std::wstring ReadIniString(const CSdkConfig& store, const wchar_t* section,
                                    const wchar_t* key);

  using KeyNames = std::vector<const wchar_t*>;

  void InitDefaults();
  void InitScanKeys();
  void InitUpdateKeys();
  void InitHandleKeys();
  void InitDebugKeys();
  void InitIdentityKeys();
  // Registers the keys of config_keys::kRegisteredKeys in `section`, in table order, with
  // their defaults, and appends the section to the load order.
  void RegisterSection(const wchar_t* section);
  void LoadValues();

  std::unique_ptr<CIniReader> reader;  // held while Init runs, and after a failed Init
  std::unordered_map<std::wstring, std::unique_ptr<IniConfigKey<int>>> intKeys;
  std::unordered_map<std::wstring, std::unique_ptr<IniConfigKey<std::wstring>>> stringKeys;
  // Sections with their key names, in registration order, which is the load order.
  std::vector<std::pair<const wchar_t*, KeyNames>> sections;
};

// The integer in `section` of the store's file, cut to its low 32 bits; -1 when absent,
// empty or not a number, or when the store holds no file.
int ReadIniInt(const CSdkConfig& store, const wchar_t* section, const wchar_t* key);
// The text in `section` of the store's file, converted from UTF-8; empty when absent,
// empty, not convertible, or when the store holds no file.
std::wstring ReadIniString(const CSdkConfig& store, const wchar_t* section, const wchar_t* key);

#endif  // BASE_CONFIG_SDK_CONFIG_H_
