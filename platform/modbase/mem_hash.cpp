/*
 * Digests one buffer with a single Update and Finish, then writes the text.
 */
#include "mem_hash.h"

#include <cstdint>

#include "digest.h"

namespace standin {

HRESULT MemHash::DigestBuffer(const void* data, int bytes, int kind, wchar_t* out) {
  if (data == nullptr || bytes < 0 || out == nullptr ||
      (kind != NRX_DIGEST_MD5 && kind != NRX_DIGEST_SHA1)) {
    return NRX_E_INVALIDARG;
  }
  Digester digester(kind);
  uint8_t digest[EVP_MAX_MD_SIZE];
  size_t length = 0;
  // A Digester whose set-up failed answers false from Update, so its constructor needs no check.
  if (!digester.Update(data, static_cast<size_t>(bytes)) || !digester.Finish(digest, &length)) {
    return NRX_E_FAIL;
  }
  WriteHexText(digest, length, out);
  return NRX_S_OK;
}

}  // namespace standin
