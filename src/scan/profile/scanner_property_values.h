// The value texts of scanner properties set on a borrowed engine instance.
#ifndef SCAN_PROFILE_SCANNER_PROPERTY_VALUES_H_
#define SCAN_PROFILE_SCANNER_PROPERTY_VALUES_H_

// A property value that is an address: the engine reads it back as that pointer.
inline const wchar_t* AddressAsValue(const void* address) {
  return reinterpret_cast<const wchar_t*>(address);
}

// A flag property's value.
inline const wchar_t* SwitchValue(bool on) { return on ? L"1" : L"0"; }

#endif  // SCAN_PROFILE_SCANNER_PROPERTY_VALUES_H_
