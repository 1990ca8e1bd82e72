#include "scan/items/digest_texts.h"

#include <cstring>

#include "base/object/nrx_smart_ptr.h"
#include "jz_item_keys.h"

namespace {

// Text buffers as the digest objects are handed them; far more than the 41 characters a
// SHA1 text needs.
constexpr size_t kFileDigestTextChars = 516;
constexpr size_t kBufferDigestTextChars = 519;

constexpr uint64_t kMd5Bytes = 16;
constexpr uint64_t kSha1Bytes = 20;

const char* KeyOf(int kind) {
  return kind == NRX_DIGEST_MD5 ? item_keys::kFileMd5 : item_keys::kFileSha1;
}
uint64_t BytesOf(int kind) { return kind == NRX_DIGEST_MD5 ? kMd5Bytes : kSha1Bytes; }

// Stores the text of one digest of `result`. The record's length comes from outside the
// library, so only the length of the kind itself is accepted.
void StoreRecordText(INrxFileHash* hasher, INrxHashResult* result, int kind, IASBundle* info) {
  NrxHashRecord record;
  std::memset(&record, 0, sizeof(record));
  if (!result->Get(kind, &record) || record.length != BytesOf(kind)) return;
  wchar_t text[kFileDigestTextChars] = {};
  const HRESULT converted =
      hasher->ToText(record.digest, static_cast<size_t>(record.length), 0, text);
  if (NrxFailed(static_cast<uint32_t>(converted))) return;
  text[kFileDigestTextChars - 1] = L'\0';
  info->SetWString(KeyOf(kind), text);
}

}  // namespace

bool StoreFileDigests(INrxFileHash* hasher, const wchar_t* path, IASBundle* info) {
  _nrx_smart_ptr_t<INrxHashResult> result;
  const HRESULT digested =
      hasher->DigestFile(path, NRX_DIGEST_BOTH, 0, 0, result.ReleaseAndGetAddressOf());
  if (NrxFailed(static_cast<uint32_t>(digested)) || !result) return false;
  StoreRecordText(hasher, result.Get(), NRX_DIGEST_MD5, info);
  StoreRecordText(hasher, result.Get(), NRX_DIGEST_SHA1, info);
  return true;
}

bool StoreBufferDigest(INrxMemHash* hasher, const void* data, int length, int kind,
                       IASBundle* info) {
  wchar_t text[kBufferDigestTextChars] = {};
  if (NrxFailed(static_cast<uint32_t>(hasher->DigestBuffer(data, length, kind, text)))) {
    return false;
  }
  text[kBufferDigestTextChars - 1] = L'\0';
  info->SetWString(KeyOf(kind), text);
  return true;
}
