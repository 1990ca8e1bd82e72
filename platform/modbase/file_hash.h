// INrxFileHash of "module.base".
#ifndef PLATFORM_MODBASE_FILE_HASH_H_
#define PLATFORM_MODBASE_FILE_HASH_H_

#include <cstddef>
#include <cstdint>

#include "nrx_hash.h"
#include "standin_object.h"

namespace standin {

// Digests regular files, reading each file once however many digests it computes, and
// turns digest bytes into lower-case hexadecimal text (contracts in nrx_hash.h). The
// reserved arguments and DigestFileText's flag are not looked at. Keeps no state, so safe
// for concurrent use.
class FileHash final : public Object<INrxFileHash, IID_INrxFileHash> {
 public:
  void Reserved1() override {}
  void Reserved2() override {}
  HRESULT ToText(const uint8_t* digest, size_t length, int reserved, wchar_t* out) override;
  void Reserved3() override {}
  HRESULT DigestFile(const wchar_t* path, int kinds, int reserved1, int reserved2,
                     INrxHashResult** out) override;
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  HRESULT DigestFileText(const wchar_t* path, int kind, int reserved, int flag,
                         wchar_t* out) override;
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_FILE_HASH_H_
