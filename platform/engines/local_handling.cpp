#include "local_handling.h"

#include <memory>

#include "content_matcher.h"
#include "definitions_file.h"
#include "digest.h"
#include "handle_target.h"
#include "item_reports.h"
#include "jz_item_keys.h"
#include "jz_scanner.h"
#include "nrx_base.h"
#include "path_text.h"

namespace engines {

namespace {

constexpr int32_t kCured = 1;
constexpr int32_t kNotCured = 2;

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
  // Archives are not rewritten by this engine: a detected one is left as it is.
  if (bytes.compare(0, 4, "PK\x03\x04") == 0 || bytes.compare(0, 4, "PK\x05\x06") == 0) {
    journal(path + " refused archive");
    return kNotCured;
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
  if (control.only_repair) {
    journal(path + " refused only repair");
    return kNotCured;
  }
  const ChangeOutcome outcome = target.Remove(delay_ms);
  journal(path + " " + (outcome == ChangeOutcome::kDone ? "deleted" : ChangeReason(outcome)));
  return outcome == ChangeOutcome::kDone ? kCured : kNotCured;
}

}  // namespace engines
