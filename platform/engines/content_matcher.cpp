/*
 * Scans content for byte patterns and known MD5 digests, and cuts repairable patterns out of it.
 * MatchContent pulls blocks from a reader, searching and hashing as it goes; MatchBytes feeds it
 * from memory through the same path. A pattern hit ends the scan at once, so the digest is
 * consulted only when no pattern occurs.
 */
#include "content_matcher.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "digest.h"
#include "nrx_base.h"

namespace engines {

namespace {

// The first pattern that occurs in `window`, or null.
const BytePattern* FindPattern(const SignatureSet& signatures, const std::string& window) {
  // Table order decides, not position in the window.
  for (const BytePattern& pattern : signatures.patterns) {
    if (window.find(pattern.bytes) != std::string::npos) return &pattern;
  }
  return nullptr;
}

}  // namespace

MatchResult MatchContent(const SignatureSet& signatures, const BlockReader& read,
                         const ScanControl& control) {
  // Not value-initialised: zeroing a whole block per scan would cost more than reading a
  // small content.
  const std::unique_ptr<uint8_t[]> block(new uint8_t[kBlockBytes]);
  // The last longest_pattern - 1 bytes seen, then the new block: a pattern that straddles
  // two blocks lies whole in the window.
  std::string window;
  // With a longest pattern of 5 bytes, 4 are carried: a fifth would mean the pattern had already
  // been found whole.
  const size_t carried = signatures.longest_pattern == 0 ? 0 : signatures.longest_pattern - 1;
  standin::Digester md5(NRX_DIGEST_MD5);
  for (;;) {
    // Asked before each block, so a stop takes effect between reads.
    if (control.Stopped()) return {MatchOutcome::kStopped, {}};
    const int64_t got = read(block.get(), kBlockBytes);
    if (got < 0) return {MatchOutcome::kUnreadable, {}};
    if (got == 0) break;
    md5.Update(block.get(), static_cast<size_t>(got));
    window.append(reinterpret_cast<const char*>(block.get()), static_cast<size_t>(got));
    if (const BytePattern* found = FindPattern(signatures, window)) {
      return {MatchOutcome::kDetected, found->virus_name};
    }
    if (window.size() > carried) window.erase(0, window.size() - carried);
  }
  // The digest needs every byte, so this lookup waits for the end; empty content reaches it too.
  const auto named = signatures.md5_names.find(md5.HexDigest());
  if (named == signatures.md5_names.end()) return {MatchOutcome::kClean, {}};
  return {MatchOutcome::kDetected, named->second};
}

MatchResult MatchBytes(const SignatureSet& signatures, const std::string& bytes,
                       const ScanControl& control) {
  size_t offset = 0;
  const BlockReader read = [&bytes, &offset](uint8_t* buffer, size_t capacity) -> int64_t {
    // At the end this gives 0, which MatchContent takes as end of content.
    const size_t count = std::min(capacity, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, count);
    offset += count;
    return static_cast<int64_t>(count);
  };
  return MatchContent(signatures, read, control);
}

std::string CutRepairablePatterns(const SignatureSet& signatures, std::string bytes) {
  // A cut joins its neighbours and may form a new match: removing "ab" from "aabb" leaves "ab"
  // starting before the search position, which only another pass finds. Passes repeat until one
  // cuts nothing; each cut must shorten the bytes for this to end.
  for (bool cut = true; cut;) {
    cut = false;
    for (const BytePattern& pattern : signatures.patterns) {
      if (!pattern.repairable) continue;
      for (size_t at = bytes.find(pattern.bytes); at != std::string::npos;
           at = bytes.find(pattern.bytes, at)) {
        bytes.erase(at, pattern.bytes.size());
        cut = true;
      }
    }
  }
  return bytes;
}

}  // namespace engines
