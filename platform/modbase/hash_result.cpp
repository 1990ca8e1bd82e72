/*
 * Digests sit at index kind - 1, MD5 at 0 and SHA1 at 1; Get checks the kind before it indexes
 * kept_ with it.
 */
#include "hash_result.h"

#include <cstring>

namespace standin {

void HashResult::Keep(int kind, const uint8_t* digest, size_t length) {
  NrxHashRecord& record = records_[kind - 1];
  record.length = length;
  std::memcpy(record.digest, digest, length);
  kept_[kind - 1] = true;
}

bool HashResult::Get(int kind, NrxHashRecord* out) {
  if (out == nullptr || (kind != NRX_DIGEST_MD5 && kind != NRX_DIGEST_SHA1) || !kept_[kind - 1]) {
    return false;
  }
  *out = records_[kind - 1];
  return true;
}

}  // namespace standin
