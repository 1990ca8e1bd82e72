// The local engine's definitions: the EICAR test string, which it always knows, and the
// byte patterns and MD5 digests of its signature file.
#ifndef PLATFORM_ENGINES_SIGNATURE_SET_H_
#define PLATFORM_ENGINES_SIGNATURE_SET_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace engines {

// The name under which the EICAR test string is reported.
inline constexpr wchar_t kEicarVirusName[] = L"EICAR-Test-File";

// The longest byte pattern a signature file may give.
constexpr size_t kMaxPatternBytes = 4096;

struct BytePattern {
  std::string bytes;
  std::wstring virus_name;
  bool repairable = false;  // a "cut" line: handling may cut the pattern out
};

struct SignatureSet {
  std::vector<BytePattern> patterns;              // the EICAR string first, then file order
  std::map<std::string, std::wstring> md5_names;  // lower-case digest text to virus name
  size_t longest_pattern = 0;
};

// The EICAR string together with the signatures of the file at `path` (none for an empty
// path), into `set`. False when the file cannot be read or holds a line that is no
// signature (see the module's header comment for the format).
bool LoadSignatures(const std::string& path, SignatureSet* set);

}  // namespace engines

#endif  // PLATFORM_ENGINES_SIGNATURE_SET_H_
