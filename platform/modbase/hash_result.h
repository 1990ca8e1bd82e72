// INrxHashResult of "module.base": the digests of one file.
#ifndef PLATFORM_MODBASE_HASH_RESULT_H_
#define PLATFORM_MODBASE_HASH_RESULT_H_

#include <cstddef>
#include <cstdint>

#include "nrx_hash.h"
#include "standin_object.h"

namespace standin {

// Holds the MD5 and SHA1 digests a file digest computed. Filled with Keep before it is
// handed out and never changed afterwards, so Get is safe for concurrent use. It has no
// interface id of its own, so it answers only IID_ISmartUnknown.
class HashResult final : public Object<INrxHashResult, IID_ISmartUnknown> {
 public:
  // Keeps the `length` digest bytes of `kind` (NRX_DIGEST_MD5 or NRX_DIGEST_SHA1, at most
  // NRX_HASH_RECORD_CAPACITY bytes).
  void Keep(int kind, const uint8_t* digest, size_t length);

  void Reserved1() override {}
  void Reserved2() override {}
  bool Get(int kind, NrxHashRecord* out) override;

 private:
  // By kind - 1; a record whose digest was not kept is marked in `kept_`.
  NrxHashRecord records_[2] = {};
  bool kept_[2] = {};
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_HASH_RESULT_H_
