// Digests written into an item's basic information as wide hexadecimal text under
// "file_md5" and "file_sha1", from the base library's digest objects.
#ifndef SCAN_ITEMS_DIGEST_TEXTS_H_
#define SCAN_ITEMS_DIGEST_TEXTS_H_

#include <cstdint>

#include "jz_bundle.h"
#include "nrx_base.h"
#include "nrx_hash.h"

// Digests the file at `path` with `hasher` (both kinds in one read) and stores the text of
// each digest whose record has the length of its kind (16 bytes for MD5, 20 for SHA1); a
// record of any other length is not trusted and its key stays unwritten. False, with
// nothing written, when the file cannot be digested; otherwise true, also when a key could
// not be written. REQUIRES: non-null `hasher` and `info`. Safe for concurrent use as far as
// `hasher` is.
bool StoreFileDigests(INrxFileHash* hasher, const wchar_t* path, IASBundle* info);

// Digests `length` bytes at `data` with `hasher` for `kind` (NRX_DIGEST_MD5 or
// NRX_DIGEST_SHA1) and stores the text under that kind's key. False, with nothing
// written, when the digest object fails. REQUIRES: non-null `hasher` and `info`, and
// `length` within the digest object's int range.
bool StoreBufferDigest(INrxMemHash* hasher, const void* data, int length, int kind,
                       IASBundle* info);

#endif  // SCAN_ITEMS_DIGEST_TEXTS_H_
