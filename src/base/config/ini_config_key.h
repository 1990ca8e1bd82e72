// One registered setting of the SDK configuration: its name and current value.
#ifndef BASE_CONFIG_INI_CONFIG_KEY_H_
#define BASE_CONFIG_INI_CONFIG_KEY_H_

#include <string>
#include <utility>

#include "base/logging/logger.h"

class CSdkConfig;

// A setting of type T (int or std::wstring) named exactly as in the INI file. It holds its
// default until Load finds a usable value: an integer other than -1, or a non-empty text.
// Every value taken over is logged at LOG_INFO as "key[<key>],value[<value>]".
template <class T>
class IniConfigKey {
 public:
  IniConfigKey(const wchar_t* key_text, T default_value)
      : key(key_text), value(std::move(default_value)) {}

  T GetValue() const { return value; }

  // Reads this key from `section` of the store's file and takes the value when usable.
  void Load(const CSdkConfig& store, const wchar_t* section);

  void SetValue(T new_value) {
    value = std::move(new_value);
    CLogStream<LOG_INFO>() << L"key[" << key << L"],value[" << value << L"]\n";
  }

 private:
  std::wstring key;
  T value;
};

template <>
void IniConfigKey<int>::Load(const CSdkConfig& store, const wchar_t* section);
template <>
void IniConfigKey<std::wstring>::Load(const CSdkConfig& store, const wchar_t* section);

#endif  // BASE_CONFIG_INI_CONFIG_KEY_H_
