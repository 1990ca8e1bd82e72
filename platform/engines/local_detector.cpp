// The local engine's scanning: every content kind, ZIP archives member by member.
#include <vector>

#include "content_matcher.h"
#include "content_source.h"
#include "detector.h"
#include "item_reports.h"
#include "local_handling.h"
#include "signature_set.h"
#include "zip_members.h"

namespace engines {

namespace {

struct MemberFinding {
  std::wstring member;
  std::wstring virus_name;
};

class LocalDetector final : public Detector {
 public:
  explicit LocalDetector(SignatureSet signatures) : signatures_(std::move(signatures)) {}

  // A failing item does not end the batch: the first failure code is kept and returned once the
  // remaining items are scanned. A stop returns at once and wins over an earlier failure, so a
  // batch that fails on item 0 and is stopped on item 1 answers JZ_SCAN_E_STOPPED.
  HRESULT Scan(IJZScanItem* const* items, int32_t count, uint32_t engine_id,
               const ScanControl& control) const override {
    HRESULT first_failure = NRX_S_OK;
    for (int32_t i = 0; i < count; ++i) {
      const HRESULT code = ScanItem(items[i], engine_id, control);
      if (code == JZ_SCAN_E_STOPPED) return code;
      if (NrxFailed(static_cast<uint32_t>(code)) && first_failure == NRX_S_OK) first_failure = code;
    }
    return first_failure;
  }

  int32_t Handle(IJZScanItem* item, uint32_t engine_id, const ScanControl& control,
                 uint32_t delay_ms,
                 const std::function<void(const std::string&)>& journal) const override {
    return HandleLocalItem(signatures_, item, engine_id, control, delay_ms, journal);
  }

 private:
  // Findings are written only once the item is scanned to the end, so a stopped scan
  // leaves the item as it was.
  HRESULT ScanItem(IJZScanItem* item, uint32_t engine_id, const ScanControl& control) const {
    const std::unique_ptr<ContentSource> source = OpenItemContent(item);
    if (source == nullptr) return NRX_E_FAIL;
    std::vector<MemberFinding> findings;
    bool stopped = false;
    // The content is tried as an archive first; the plain match below runs only when the walk
    // answers kNotArchive.
    const ZipWalk walk =
        WalkZipMembers(*source, [&](const std::wstring& member, const BlockReader& read) {
          const MatchResult match = MatchContent(signatures_, read, control);
          // Kept outside the lambda because its return value only tells the walk whether to go on,
          // and a first detection can end the walk just as a stop does.
          stopped = match.outcome == MatchOutcome::kStopped;
          if (match.outcome == MatchOutcome::kDetected) {
            findings.push_back({member, match.virus_name});
            // Without package_continue the walk ends at the first infected member, so findings
            // then holds at most one entry.
            return control.package_continue;
          }
          return !stopped;  // an unreadable member is passed over
        });
    // Tested before the walk's answer, so that findings gathered before the stop are dropped
    // instead of reported.
    if (stopped) return JZ_SCAN_E_STOPPED;
    if (walk != ZipWalk::kNotArchive) return ReportArchive(item, engine_id, findings, control);

    uint64_t offset = 0;
    // Each call continues where the last one ended: reads of 4096 and 100 bytes move the offset to
    // 4096 and then 4196. Zero or a negative answer leaves it in place and goes to the matcher
    // unchanged.
    const BlockReader read = [&source, &offset](uint8_t* buffer, size_t capacity) {
      const int64_t got = source->ReadAt(offset, buffer, capacity);
      if (got > 0) offset += static_cast<uint64_t>(got);
      return got;
    };
    const MatchResult match = MatchContent(signatures_, read, control);
    switch (match.outcome) {
      case MatchOutcome::kStopped:
        return JZ_SCAN_E_STOPPED;
      case MatchOutcome::kUnreadable:
        return NRX_E_FAIL;
      case MatchOutcome::kDetected:
        // The size is given only for a file; -1 keeps it out of the engine's result, and handling
        // then compares digests alone.
        return ReportItemDetection(item, engine_id, match.virus_name, 0,
                                   source->IsFile() ? static_cast<int64_t>(source->Size()) : -1);
      case MatchOutcome::kClean:
        break;
    }
    return NRX_S_OK;
  }

  // With "JzSetPackageContinue" every infected member is reported before the archive; the
  // archive itself carries the first member's virus name.
  static HRESULT ReportArchive(IJZScanItem* item, uint32_t engine_id,
                               const std::vector<MemberFinding>& findings,
                               const ScanControl& control) {
    // An archive without findings counts as success, even when some of its members could not be
    // read.
    if (findings.empty()) return NRX_S_OK;
    if (control.package_continue) {
      for (const MemberFinding& finding : findings) {
        const HRESULT code =
            ReportMemberDetection(item, engine_id, finding.member, finding.virus_name);
        if (NrxFailed(static_cast<uint32_t>(code))) return code;
      }
    }
    return ReportItemDetection(item, engine_id, findings.front().virus_name, 0);
  }

  const SignatureSet signatures_;
};

}  // namespace

std::shared_ptr<const Detector> LoadLocalDetector(const std::string& path) {
  SignatureSet signatures;
  if (!LoadSignatures(path, &signatures)) return nullptr;
  return std::make_shared<LocalDetector>(std::move(signatures));
}

}  // namespace engines
