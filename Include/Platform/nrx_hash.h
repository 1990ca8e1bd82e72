// File digests of "module.base": the digest object, the result it answers and the record
// that result fills for one algorithm. Digest kinds are NRX_DIGEST_MD5 and NRX_DIGEST_SHA1
// of nrx_base.h. Unused table slots are kept as Reserved entries so both sides agree on
// every position.
#ifndef NRX_HASH_H_
#define NRX_HASH_H_

#include <cstddef>
#include <cstdint>

#include "nrx_base.h"
#include "nrx_object.h"

// Both kinds at once, for INrxFileHash::DigestFile.
constexpr int NRX_DIGEST_BOTH = NRX_DIGEST_MD5 | NRX_DIGEST_SHA1;

constexpr size_t NRX_HASH_RECORD_CAPACITY = 256;  // digest bytes a record holds

// One digest as INrxHashResult::Get delivers it.
struct NrxHashRecord {
  uint8_t reserved[8];  // zero
  uint64_t length;      // bytes of the digest in `digest`
  uint8_t digest[NRX_HASH_RECORD_CAPACITY];
};
static_assert(sizeof(NrxHashRecord) == 272, "a digest record is 272 bytes");
static_assert(offsetof(NrxHashRecord, length) == 8, "the length lies at offset 8");
static_assert(offsetof(NrxHashRecord, digest) == 16, "the digest bytes start at offset 16");

// The digests of one file, as INrxFileHash::DigestFile answers them. It has no interface
// id of its own: it is only handed out. Never changes, so safe for concurrent use.
class INrxHashResult : public ISmartUnknown {
 public:
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  // Fills `*out` with the digest of `kind`; false (and `*out` untouched) for a null record
  // or a kind that was not computed.
  virtual bool Get(int kind, NrxHashRecord* out) = 0;
};

// Digests of files, and digest bytes as text. Texts are lower-case hexadecimal wide text
// with a terminator. Paths are wide text, opened as UTF-8; only regular files are read.
// Safe for concurrent use.
class INrxFileHash : public ISmartUnknown {
 public:
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  // Writes `length` bytes at `digest` as text into `out`, which holds 2 * length + 1
  // characters. `reserved` is 0. NRX_E_INVALIDARG for a null pointer or a length above
  // NRX_HASH_RECORD_CAPACITY.
  virtual HRESULT ToText(const uint8_t* digest, size_t length, int reserved, wchar_t* out) = 0;
  virtual void Reserved3() = 0;
  // Reads the file once and computes the digests of `kinds` (NRX_DIGEST_MD5, NRX_DIGEST_SHA1
  // or NRX_DIGEST_BOTH) into a new result in `*out`, which the caller releases. The two
  // reserved arguments are 0. NRX_E_INVALIDARG for a null pointer, another kind or a path
  // that is no valid text; NRX_E_FAIL when the file cannot be read; `*out` is null then.
  virtual HRESULT DigestFile(const wchar_t* path, int kinds, int reserved1, int reserved2,
                             INrxHashResult** out) = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual void Reserved6() = 0;
  // Writes the digest of `kind` (NRX_DIGEST_MD5 or NRX_DIGEST_SHA1) of the file as text into
  // `out` (41 characters suffice). `reserved` is 0; `flag` (0 for scans, 1 for updates)
  // changes nothing. Errors as DigestFile.
  virtual HRESULT DigestFileText(const wchar_t* path, int kind, int reserved, int flag,
                                 wchar_t* out) = 0;
};

// clang-format off
inline constexpr IID IID_INrxFileHash{0x1B911C30, 0xD33C, 0x42A0, {0xB3, 0x74, 0x06, 0x66, 0x1E, 0xC9, 0x57, 0x82}};
// clang-format on

NRX_BIND_IID(INrxFileHash, IID_INrxFileHash);

#endif  // NRX_HASH_H_
