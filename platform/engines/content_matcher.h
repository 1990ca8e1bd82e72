// Matching one object's bytes (a content, or one member of an archive) against the local
// engine's signatures.
#ifndef PLATFORM_ENGINES_CONTENT_MATCHER_H_
#define PLATFORM_ENGINES_CONTENT_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "scan_control.h"
#include "signature_set.h"

namespace engines {

// Bytes are read and matched in blocks of this size; a stop is seen between blocks.
constexpr size_t kBlockBytes = size_t{1} << 20;

// Reads the next bytes into `buffer`: their count, 0 at the end, -1 on failure.
using BlockReader = std::function<int64_t(uint8_t* buffer, size_t capacity)>;

enum class MatchOutcome { kClean, kDetected, kStopped, kUnreadable };

struct MatchResult {
  MatchOutcome outcome = MatchOutcome::kClean;
  std::wstring virus_name;  // for kDetected
};

// Reads the object block by block, looking for the byte patterns of `signatures` (also
// across block borders) and, when none occurs, looks its MD5 up in the digests. The control
// state is read before every block; reading ends at the first pattern found.
MatchResult MatchContent(const SignatureSet& signatures, const BlockReader& read,
                         const ScanControl& control);

// MatchContent over bytes held in memory.
MatchResult MatchBytes(const SignatureSet& signatures, const std::string& bytes,
                       const ScanControl& control);

// `bytes` with every occurrence of each repairable pattern cut out, repeated until none is
// left (a cut may join two halves into a new occurrence).
std::string CutRepairablePatterns(const SignatureSet& signatures, std::string bytes);

}  // namespace engines

#endif  // PLATFORM_ENGINES_CONTENT_MATCHER_H_
