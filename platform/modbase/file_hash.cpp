/*
 * Both file digests go through DigestKinds, which feeds each block read to one Digester per
 * requested kind and then finishes them all. DigestFile copies the results into a new HashResult
 * for the caller, while DigestFileText writes its single digest as hexadecimal text. ToText reads
 * no file and only formats the bytes it is given.
 */
#include "file_hash.h"

#include <new>
#include <string>
#include <vector>

#include "digest.h"
#include "hash_result.h"
#include "path_text.h"
#include "regular_file.h"

namespace standin {

namespace {

// One finished digest of a file.
struct FileDigest {
  int kind;
  uint8_t bytes[EVP_MAX_MD_SIZE];
  size_t length;
};

bool IsOneKind(int kind) { return kind == NRX_DIGEST_MD5 || kind == NRX_DIGEST_SHA1; }

// Reads the file at the wide `path` once and computes the digests of `kinds` (one kind or
// both), MD5 first, into `digests`. May throw std::bad_alloc.
HRESULT DigestKinds(const wchar_t* path, int kinds, std::vector<FileDigest>* digests) {
  std::string utf8_path;
  if (!WideToPath(path, &utf8_path)) {
    return NRX_E_INVALIDARG;
  }
  std::vector<Digester> digesters;
  for (const int kind : {NRX_DIGEST_MD5, NRX_DIGEST_SHA1}) {
    if ((kinds & kind) != 0) {
      // The two vectors grow together, so index i means the same kind in both; the finishing loop
      // relies on this.
      digesters.emplace_back(kind);
      digests->push_back(FileDigest{kind, {}, 0});
    }
  }
  const bool fed = ReadRegularFile(utf8_path, [&digesters](const uint8_t* data, size_t bytes) {
    bool updated = true;
    for (Digester& digester : digesters) {
      // Update stands left of && so that it still runs for the remaining digesters after one has
      // failed.
      updated = digester.Update(data, bytes) && updated;
    }
    return updated;
  });
  if (!fed) {
    return NRX_E_FAIL;
  }
  for (size_t i = 0; i < digesters.size(); ++i) {
    FileDigest& digest = (*digests)[i];
    if (!digesters[i].Finish(digest.bytes, &digest.length)) {
      return NRX_E_FAIL;
    }
  }
  return NRX_S_OK;
}

}  // namespace

HRESULT FileHash::ToText(const uint8_t* digest, size_t length, int, wchar_t* out) {
  // The caller's text needs room for 2 * length + 1 characters: 20 digest bytes give 40 digits and
  // the terminator.
  if (digest == nullptr || out == nullptr || length > NRX_HASH_RECORD_CAPACITY) {
    return NRX_E_INVALIDARG;
  }
  WriteHexText(digest, length, out);
  return NRX_S_OK;
}

HRESULT FileHash::DigestFile(const wchar_t* path, int kinds, int, int, INrxHashResult** out) {
  if (out == nullptr) {
    return NRX_E_INVALIDARG;
  }
  *out = nullptr;
  if (path == nullptr || (!IsOneKind(kinds) && kinds != NRX_DIGEST_BOTH)) {
    return NRX_E_INVALIDARG;
  }
  // Nothing may throw across the library boundary; the only failure is allocation.
  try {
    std::vector<FileDigest> digests;
    const HRESULT computed = DigestKinds(path, kinds, &digests);
    if (NrxFailed(static_cast<uint32_t>(computed))) {
      return computed;
    }
    // Made only once all digests are complete, so a failed call leaves *out null.
    auto* result = new HashResult;
    for (const FileDigest& digest : digests) {
      result->Keep(digest.kind, digest.bytes, digest.length);
    }
    *out = result;
    return NRX_S_OK;
  } catch (const std::bad_alloc&) {
    return NRX_E_OUTOFMEMORY;
  }
}

HRESULT FileHash::DigestFileText(const wchar_t* path, int kind, int, int, wchar_t* out) {
  if (path == nullptr || out == nullptr || !IsOneKind(kind)) {
    return NRX_E_INVALIDARG;
  }
  try {
    std::vector<FileDigest> digests;
    const HRESULT computed = DigestKinds(path, kind, &digests);
    // Exactly one kind was accepted above, so digests[0] is the only entry; on failure out stays
    // unwritten.
    if (NrxSucceeded(static_cast<uint32_t>(computed))) {
      WriteHexText(digests[0].bytes, digests[0].length, out);
    }
    return computed;
  } catch (const std::bad_alloc&) {
    return NRX_E_OUTOFMEMORY;
  }
}

}  // namespace standin
