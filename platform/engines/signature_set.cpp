/*
 * Builds the local engine's signature set: the built-in test string goes in first, then each line
 * of the definitions file is checked and sorted into byte patterns or digests. One unusable line
 * fails the whole load, and the set may then be partly filled. The longest pattern is measured
 * last, once all patterns are in.
 */
#include "signature_set.h"

#include <algorithm>
#include <cctype>

#include "definitions_file.h"

namespace engines {

namespace {

// The standard antivirus test string, written in two pieces so that this source file is
// not itself taken for the test file.
const std::string kEicar =
    std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-") + "ANTIVIRUS-TEST-FILE!$H+H*";

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  // The inner cast matters: tolower is undefined for negative char values other than EOF.
  digit = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// Hexadecimal text of 1 to kMaxPatternBytes bytes as those bytes.
bool ParseHexBytes(const std::string& text, std::string* bytes) {
  if (text.empty() || text.size() % 2 != 0 || text.size() / 2 > kMaxPatternBytes) return false;
  for (size_t at = 0; at < text.size(); at += 2) {
    const int high = HexValue(text[at]);
    const int low = HexValue(text[at + 1]);
    if (high < 0 || low < 0) return false;
    // For example, "4d" gives 4 * 16 + 13 = 77.
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

bool AddSignature(const DefinitionLine& line, SignatureSet* set) {
  if (line.first == "hex" || line.first == "cut") {
    BytePattern pattern{{}, line.name, line.first == "cut"};
    if (!ParseHexBytes(line.second, &pattern.bytes)) return false;
    set->patterns.push_back(std::move(pattern));
    return true;
  }
  if (line.first == "md5" && IsMd5Text(line.second)) {
    // Lower-casing makes the letter case used in the file irrelevant; for a repeated digest
    // emplace keeps the first name.
    set->md5_names.emplace(LowerAscii(line.second), line.name);
    return true;
  }
  return false;
}

}  // namespace

bool LoadSignatures(const std::string& path, SignatureSet* set) {
  set->patterns.push_back({kEicar, kEicarVirusName});
  std::vector<DefinitionLine> lines;
  if (!path.empty() && !ReadDefinitionLines(path, &lines)) return false;
  for (const DefinitionLine& line : lines) {
    if (!AddSignature(line, set)) return false;
  }
  for (const BytePattern& pattern : set->patterns) {
    set->longest_pattern = std::max(set->longest_pattern, pattern.bytes.size());
  }
  return true;
}

}  // namespace engines
