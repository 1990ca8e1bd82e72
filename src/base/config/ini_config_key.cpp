/*
 * Each key pulls its own value from the file. A written -1, or 4294967295 once cut to 32 bits,
 * keeps the default like an absent key.
 */
#include "base/config/ini_config_key.h"

#include "base/config/sdk_config.h"

template <>
void IniConfigKey<int>::Load(const CSdkConfig& store, const wchar_t* section) {
  int read = ReadIniInt(store, section, key.c_str());
  if (read != -1) SetValue(read);
}

template <>
void IniConfigKey<std::wstring>::Load(const CSdkConfig& store, const wchar_t* section) {
  std::wstring read = ReadIniString(store, section, key.c_str());
  if (!read.empty()) SetValue(std::move(read));
}
