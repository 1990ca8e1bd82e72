// The cloud engine's scanning: the verdict file stands in for the remote service and is
// asked once per batch, by each item's MD5.
#include <map>

#include "definitions_file.h"
#include "detector.h"
#include "item_reports.h"

namespace engines {

namespace {

struct CloudVerdict {
  std::wstring virus_name;
  int32_t threat = 0;
};

class CloudDetector final : public Detector {
 public:
  explicit CloudDetector(std::map<std::string, CloudVerdict> verdicts)
      : verdicts_(std::move(verdicts)) {}

  HRESULT Scan(IJZScanItem* const* items, int32_t count, uint32_t engine_id,
               const ScanControl&) const override {
    HRESULT first_failure = NRX_S_OK;
    for (int32_t i = 0; i < count; ++i) {
      const std::string md5 = LowerAscii(Narrow(ReadBasicText(items[i], "file_md5")));
      const auto verdict = verdicts_.find(md5);
      if (verdict == verdicts_.end()) continue;
      const HRESULT code = ReportItemDetection(items[i], engine_id, verdict->second.virus_name,
                                               verdict->second.threat);
      if (NrxFailed(static_cast<uint32_t>(code)) && first_failure == NRX_S_OK) first_failure = code;
    }
    return first_failure;
  }

 private:
  // Digest text is ASCII; anything else can match no verdict.
  static std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t letter : text) narrow += letter < 0x80 ? static_cast<char>(letter) : '?';
    return narrow;
  }

  const std::map<std::string, CloudVerdict> verdicts_;  // lower-case MD5 text to verdict
};

bool ParseThreat(const std::string& text, int32_t* threat) {
  if (text != "0" && text != "1") return false;
  *threat = text == "1" ? 1 : 0;
  return true;
}

}  // namespace

std::shared_ptr<const Detector> LoadCloudDetector(const std::string& path) {
  std::vector<DefinitionLine> lines;
  if (!path.empty() && !ReadDefinitionLines(path, &lines)) return nullptr;
  std::map<std::string, CloudVerdict> verdicts;
  for (const DefinitionLine& line : lines) {
    CloudVerdict verdict{line.name, 0};
    if (!IsMd5Text(line.first) || !ParseThreat(line.second, &verdict.threat)) return nullptr;
    verdicts.emplace(LowerAscii(line.first), std::move(verdict));
  }
  return std::make_shared<CloudDetector>(std::move(verdicts));
}

}  // namespace engines
