#include "local_handling.h"

#include <memory>
#include <vector>

#include "content_matcher.h"
#include "definitions_file.h"
#include "digest.h"
#include "handle_target.h"
#include "item_reports.h"
#include "jz_item_keys.h"
#include "jz_scanner.h"
#include "nrx_base.h"
#include "path_text.h"
#include "result_bag.h"
#include "zip_rewrite.h"

namespace engines {

namespace {

constexpr int32_t kCured = 1;
constexpr int32_t kNotCured = 2;
constexpr int32_t kArchiveClass = 1;

struct ReleaseBag {
  void operator()(IASBundle* bag) const { bag->Release(); }
};
using HeldBag = std::unique_ptr<IASBundle, ReleaseBag>;

// The path of the item's content in the bytes of the name; empty when it has none.
std::string ContentPath(IJZScanItem* item) {
  IJzFileContent* content = nullptr;
  if (item->GetContent(&content) != NRX_S_OK || content == nullptr) return {};
  std::unique_ptr<IJzFileContent, void (*)(IJzFileContent*)> held(
      content, [](IJzFileContent* c) { c->Release(); });
  const wchar_t* path = nullptr;
  std::string bytes;
  if (content->GetKind() != JZ_CONTENT_PATH || content->GetPath(&path, false) != NRX_S_OK ||
      path == nullptr || !standin::WideToPath(path, &bytes)) {
    return {};
  }
  return bytes;
}

std::string HexDigestOf(int kind, const std::string& bytes) {
  standin::Digester digester(kind);
  digester.Update(bytes.data(), bytes.size());
  return digester.HexDigest();
}

std::string BasicDigest(IJZScanItem* item, const char* key) {
  std::string text;
  standin::WideToPath(ReadBasicText(item, key), &text);
  return LowerAscii(text);
}

// Why the bytes are not those the result was made from; empty when they are.
std::string IdentityMismatch(IJZScanItem* item, uint32_t engine_id, const std::string& bytes) {
  const std::string md5 = BasicDigest(item, item_keys::kFileMd5);
  const std::string sha1 = BasicDigest(item, item_keys::kFileSha1);
  if (md5.empty() || sha1.empty()) return "no digests";
  IASBundle* own = nullptr;
  if (item->GetScannerResult(static_cast<int32_t>(engine_id), &own) == NRX_S_OK && own != nullptr) {
    HeldBag held(own);
    int64_t size = -1;
    if (own->GetInt64(kStandinFileSize, &size) == NRX_S_OK &&
        size != static_cast<int64_t>(bytes.size())) {
      return "size changed";
    }
  }
  if (HexDigestOf(NRX_DIGEST_MD5, bytes) != md5 || HexDigestOf(NRX_DIGEST_SHA1, bytes) != sha1) {
    return "digests changed";
  }
  return {};
}

// Whether an engine other than `engine_id` reported a detection of the item.
bool OtherEngineDetected(IJZScanItem* item, uint32_t engine_id) {
  for (uint32_t id : {JZ_ENGINE_ID_CLOUD, JZ_ENGINE_ID_LOCAL}) {
    if (id == engine_id) continue;
    IASBundle* report = nullptr;
    if (item->GetScannerResult(static_cast<int32_t>(id), &report) != NRX_S_OK || report == nullptr)
      continue;
    HeldBag held(report);
    int32_t risk = 0;
    if (report->GetInt32(item_keys::kRiskOrder, &risk) == NRX_S_OK && risk != 0) return true;
  }
  return false;
}

const char* ChangeReason(ChangeOutcome outcome) {
  switch (outcome) {
    case ChangeOutcome::kNotWritten:
      return "refused not written";
    case ChangeOutcome::kSwapped:
      return "refused name changed";
    default:
      return "refused failed";
  }
}

// Tells the item each infected member's answer, under the member's name.
void ReportMemberAnswers(IJZScanItem* item, const std::vector<MemberHandling>& members) {
  for (const MemberHandling& member : members) {
    HeldBag bag(ResultBag::Create());
    if (bag == nullptr) continue;
    bag->SetWString(item_keys::kFileName, member.name.c_str());
    bag->SetInt32(item_keys::kSubstreamHandleRet, member.ret);
    item->SetSubstreamHandleResult(bag.get());
  }
}

// Cures a detected file by deleting it, unless "JzSetOnlyRepair" forbids that. `members`,
// the infected members found in it, share the outcome and are told it.
int32_t DeleteDetected(IJZScanItem* item, const ScanControl& control, uint32_t delay_ms,
                       const std::string& path, HandleTarget& target,
                       std::vector<MemberHandling>& members,
                       const std::function<void(const std::string&)>& journal) {
  if (control.only_repair) {
    for (MemberHandling& member : members) member.ret = kMemberOnlyRepair;
    ReportMemberAnswers(item, members);
    journal(path + " refused only repair");
    return kNotCured;
  }
  const ChangeOutcome outcome = target.Remove(delay_ms);
  const bool done = outcome == ChangeOutcome::kDone;
  for (MemberHandling& member : members) member.ret = done ? kMemberCured : kMemberFailed;
  ReportMemberAnswers(item, members);
  journal(path + " " + (done ? "deleted" : ChangeReason(outcome)));
  return done ? kCured : kNotCured;
}

// A path item is reported on as a scan would: the archive's class, each infected member
// and the archive.
void ReportArchiveScan(IJZScanItem* item, uint32_t engine_id, const ZipRewrite& archive,
                       uint64_t size) {
  IASBundle* basic = nullptr;
  if (item->GetBasicInfo(&basic) == NRX_S_OK && basic != nullptr) {
    HeldBag held(basic);
    basic->SetInt32(item_keys::kFileClassSdk, kArchiveClass);
  }
  if (archive.infected.empty()) return;
  for (const MemberHandling& member : archive.infected) {
    ReportMemberDetection(item, engine_id, member.name, member.virus_name);
  }
  ReportItemDetection(item, engine_id, archive.infected.front().virus_name, 0,
                      static_cast<int64_t>(size));
}

int32_t HandleArchive(IJZScanItem* item, uint32_t engine_id, const ScanControl& control,
                      uint32_t delay_ms, const std::string& path, const std::string& bytes,
                      HandleTarget& target, ZipRewrite& archive,
                      const std::function<void(const std::string&)>& journal) {
  if (control.handle_by_path) {
    ReportArchiveScan(item, engine_id, archive, bytes.size());
    if (archive.infected.empty() && !archive.failed) {
      journal(path + " refused clean");
      return kCured;
    }
  } else {
    const std::string mismatch = IdentityMismatch(item, engine_id, bytes);
    if (!mismatch.empty()) {
      journal(path + " refused " + mismatch);
      return kNotCured;
    }
  }
  if (archive.infected.empty() && control.handle_by_path) {
    // Nothing found in an archive that could not be read through: no detection to cure.
    journal(path + " refused unreadable archive");
    return kNotCured;
  }
  if (archive.failed || archive.infected.empty()) {
    // Detected by another engine with no member found here, or not read or rewritten in
    // full: the archive is cured as any other detected file is, by its deletion.
    return DeleteDetected(item, control, delay_ms, path, target, archive.infected, journal);
  }
  bool changed = false;
  for (const MemberHandling& member : archive.infected) changed |= member.ret == kMemberCured;
  if (!changed) {
    ReportMemberAnswers(item, archive.infected);
    journal(path + " refused only repair");
    return kNotCured;
  }
  const bool emptied = archive.members_left == 0;
  const ChangeOutcome outcome =
      emptied ? target.Remove(delay_ms) : target.Replace(archive.bytes, delay_ms);
  bool cured = outcome == ChangeOutcome::kDone;
  for (MemberHandling& member : archive.infected) {
    if (outcome == ChangeOutcome::kNotWritten && member.ret == kMemberCured) {
      member.ret = kMemberNotWritten;
    } else if (outcome != ChangeOutcome::kDone && member.ret == kMemberCured) {
      member.ret = kMemberFailed;
    }
    cured = cured && member.ret == kMemberCured;
  }
  ReportMemberAnswers(item, archive.infected);
  const char* done = emptied ? "deleted" : "repaired";
  journal(path + " " + (outcome == ChangeOutcome::kDone ? done : ChangeReason(outcome)));
  return cured ? kCured : kNotCured;
}

}  // namespace

int32_t HandleLocalItem(const SignatureSet& signatures, IJZScanItem* item, uint32_t engine_id,
                        const ScanControl& control, uint32_t delay_ms,
                        const std::function<void(const std::string&)>& journal) {
  const std::string path = ContentPath(item);
  if (path.empty()) {
    journal("- refused no path");
    return kNotCured;
  }
  HandleTarget target;
  std::string bytes;
  if (!target.Open(path) || !target.ReadAll(&bytes)) {
    journal(path + " refused not opened");
    return kNotCured;
  }
  ZipRewrite archive = RewriteZip(bytes, signatures, control);
  if (archive.is_archive) {
    return HandleArchive(item, engine_id, control, delay_ms, path, bytes, target, archive, journal);
  }
  const MatchResult match = MatchBytes(signatures, bytes, control);
  if (control.handle_by_path) {
    // A path item is scanned here, on the bytes that are acted on, and reported on.
    if (match.outcome != MatchOutcome::kDetected) {
      journal(path + " refused clean");
      return match.outcome == MatchOutcome::kClean ? kCured : kNotCured;
    }
    ReportItemDetection(item, engine_id, match.virus_name, 0, static_cast<int64_t>(bytes.size()));
  } else {
    const std::string mismatch = IdentityMismatch(item, engine_id, bytes);
    if (!mismatch.empty()) {
      journal(path + " refused " + mismatch);
      return kNotCured;
    }
  }
  // Repaired only when every detection was a "cut" pattern: none by another engine, and
  // nothing left to match once the patterns are cut out.
  if (match.outcome == MatchOutcome::kDetected && !OtherEngineDetected(item, engine_id)) {
    std::string repaired = CutRepairablePatterns(signatures, bytes);
    if (repaired != bytes &&
        MatchBytes(signatures, repaired, control).outcome == MatchOutcome::kClean) {
      const ChangeOutcome outcome = target.Replace(repaired, delay_ms);
      journal(path + " " + (outcome == ChangeOutcome::kDone ? "repaired" : ChangeReason(outcome)));
      return outcome == ChangeOutcome::kDone ? kCured : kNotCured;
    }
  }
  std::vector<MemberHandling> no_members;
  return DeleteDetected(item, control, delay_ms, path, target, no_members, journal);
}

}  // namespace engines
