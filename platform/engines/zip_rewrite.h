// Rewriting a ZIP archive held in memory without its infected members.
#ifndef PLATFORM_ENGINES_ZIP_REWRITE_H_
#define PLATFORM_ENGINES_ZIP_REWRITE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "scan_control.h"
#include "signature_set.h"

namespace engines {

// Member handling answers, as "substream_handle_ret" carries them.
constexpr int32_t kMemberCured = 0;
constexpr int32_t kMemberNotWritten = -3;  // the aside file could not be made or written
constexpr int32_t kMemberOnlyRepair = -4;  // deletion forbidden by "JzSetOnlyRepair"
constexpr int32_t kMemberFailed = 2;

struct MemberHandling {
  std::wstring name;  // as the scan reports it
  std::wstring virus_name;
  int32_t ret = kMemberFailed;
};

struct ZipRewrite {
  bool is_archive = false;               // the bytes are a ZIP archive libzip opens
  bool failed = false;                   // a member could not be read, or the archive not rewritten
  std::vector<MemberHandling> infected;  // in archive order
  uint64_t members_left = 0;             // file members the new archive keeps
  std::string bytes;  // the new archive, when infected members were found and some are left
};

// Reads the archive in `bytes` and plans its rewrite: an infected member whose detections
// are all "cut" patterns is repaired in place, any other is deleted (kept, with
// kMemberOnlyRepair, under "JzSetOnlyRepair"); clean members keep their names, order and
// bytes. The rewrite is made in memory with libzip; nothing is written to any file.
ZipRewrite RewriteZip(const std::string& bytes, const SignatureSet& signatures,
                      const ScanControl& control);

}  // namespace engines

#endif  // PLATFORM_ENGINES_ZIP_REWRITE_H_
