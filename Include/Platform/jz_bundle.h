// The property bag shared by this library and the engine plug-ins: named, typed values
// keyed by C strings. Plug-ins call a bag through its table, so the order of the
// operations and their argument types below are fixed; add nothing and reorder nothing.
#ifndef JZ_BUNDLE_H_
#define JZ_BUNDLE_H_

#include <cstdint>

#include "nrx_object.h"

// The bag's own operations. Results: NRX_S_OK; NRX_S_BUFFER_TOO_SMALL (201, not a
// failure by NrxFailed) with the required length written back; NRX_E_INVALIDARG;
// NRX_E_KEY_ABSENT for a key that is absent or holds another type, and from a setter
// also when no memory could be had for the value. Keys are compared with strcmp; wide
// text is 32-bit wchar_t and its lengths are in bytes. Every operation is safe for
// concurrent use on one bag; values leave the bag only as copies.
class IASBundleBase {
 public:
  // Removes every entry.
  virtual void Clear() = 0;
  // Sets every entry into `destination` through the setter of its type. A null
  // destination or the bag itself changes nothing. Setter failures are not reported.
  virtual void CopyTo(IASBundleBase* destination) = 0;

  // Setters store a copy and replace any value of the key, whatever its type. A null key
  // or value, a binary length of 0 or below and a value of more than 4 GiB - 1 bytes are
  // refused; when memory runs out the key keeps its previous value.
  virtual HRESULT SetInt32(const char* key, int32_t value) = 0;
  virtual HRESULT SetInt64(const char* key, int64_t value) = 0;
  virtual HRESULT SetString(const char* key, const char* value) = 0;
  virtual HRESULT SetWString(const char* key, const wchar_t* value) = 0;
  virtual HRESULT SetBinary(const char* key, const uint8_t* data, int32_t length) = 0;

  // Getters refuse a null or empty key. The sized getters take the buffer's size in
  // *length and answer 201 with the stored size when it is smaller (a null buffer with
  // *length 0 is the size query); otherwise *length becomes the stored size and the value
  // is copied (NRX_E_INVALIDARG for a null buffer). Strings include their terminator.
  virtual HRESULT GetInt32(const char* key, int32_t* out) = 0;
  virtual HRESULT GetInt64(const char* key, int64_t* out) = 0;
  virtual HRESULT GetBinary(const char* key, void* buffer, uint32_t* length) = 0;
  virtual HRESULT GetString(const char* key, char* buffer, uint32_t* length) = 0;
  virtual HRESULT GetWString(const char* key, wchar_t* buffer, uint32_t* length) = 0;

  // The number of keys.
  virtual HRESULT GetCount(int32_t* count) = 0;
  // Every key with its terminator, in key order, then one more NUL; *length becomes the
  // bytes written. A null buffer or a *length not above the bag's key-byte total answers
  // 201 with total + 1. The total grows with every entry made and resets only on Clear,
  // so it may exceed what the keys need.
  virtual HRESULT GetKeys(char* buffer, int32_t* length) = 0;
  // Presence test: NRX_S_OK with the entry's type tag (0 int32, 1 int64, 2 string,
  // 3 binary, 4 wide string) as the pointer value in *out, or NRX_E_KEY_ABSENT.
  virtual HRESULT GetValuePtr(const char* key, void** out) = 0;

 protected:
  ~IASBundleBase() = default;
};

// A reference-counted bag. Its table: the fifteen operations above, then the virtual
// destructor; the ISmartUnknown part follows as the second base.
class IASBundle : public IASBundleBase, public ISmartUnknown {
 protected:
  virtual ~IASBundle() = default;
};

inline constexpr IID IID_IASBundle{
    0xEC62E9BC, 0x408E, 0x462E, {0xB8, 0x31, 0xD2, 0xC5, 0x02, 0xD2, 0xF4, 0x06}};
NRX_BIND_IID(IASBundle, IID_IASBundle);

#endif  // JZ_BUNDLE_H_
