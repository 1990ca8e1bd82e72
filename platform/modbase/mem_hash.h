// INrxMemHash of "module.base".
#ifndef PLATFORM_MODBASE_MEM_HASH_H_
#define PLATFORM_MODBASE_MEM_HASH_H_

#include "nrx_base.h"
#include "standin_object.h"

namespace standin {

// Digests memory buffers. DigestBuffer writes the MD5 (kind 1) or SHA1 (kind 2) digest as
// lower-case hexadecimal wide text with a terminator; NRX_E_INVALIDARG, with `out`
// untouched, for another kind, a negative size or a null pointer (even for 0 bytes);
// NRX_E_FAIL when OpenSSL fails. Keeps no state, so safe for concurrent use.
class MemHash final : public Object<INrxMemHash, IID_INrxMemHash> {
 public:
  void Reserved1() override {}
  HRESULT DigestBuffer(const void* data, int bytes, int kind, wchar_t* out) override;
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_MEM_HASH_H_
