#include "scan/profile/file_type_judge.h"

#include <algorithm>
#include <cwchar>
#include <limits>
#include <new>

#include "base/bags/common_helpers.h"
#include "base/bags/xml_accessors.h"
#include "base/loader/bring_up.h"
#include "base/loader/public_helper.h"
#include "base/logging/logger.h"
#include "base/object/single_instance.h"
#include "scan/profile/setting_cfg.h"

namespace {

// The non-empty pieces of a ","-separated list, exactly as written; none for a null text.
std::set<std::wstring> ListPieces(const wchar_t* text) {
  if (text == nullptr) return {};
  std::set<std::wstring> pieces = SplitToSet(text, L',');
  pieces.erase(std::wstring());
  return pieces;
}

// A piece of "value" as a file-type id: an optional sign and decimal digits, nothing else
// (no blanks), within the 32-bit range of the ids.
bool ParseTypeId(const std::wstring& piece, int32_t& id) {
  const size_t first_digit = (piece[0] == L'-' || piece[0] == L'+') ? 1 : 0;
  if (first_digit == piece.size()) return false;
  for (size_t index = first_digit; index < piece.size(); ++index) {
    if (piece[index] < L'0' || piece[index] > L'9') return false;
  }
  // Far too many digits saturate, which the range test then refuses.
  const long long value = std::wcstoll(piece.c_str(), nullptr, 10);
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  id = static_cast<int32_t>(value);
  return true;
}

// Lower-cases the letters A-Z only: the profile's lists are compared exactly, so no other
// character may change.
void LowerAsciiLetters(std::wstring& text) {
  for (wchar_t& character : text) {
    if (character >= L'A' && character <= L'Z') character = character - L'A' + L'a';
  }
}

}  // namespace

bool CFileTypeJudge::Init() {
  if (initialised_.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  if (initialised_.load(std::memory_order_relaxed)) return true;
  // The extension query needs the helper; without it every extension reads as empty.
  if (CPublicHelper* helper = CPublicHelper::Instance()) helper->Init(ModuleMarker());
  bool complete = false;
  try {
    LoadArchive();
    complete = std::all_of(entries_.begin(), entries_.end(),
                           [](const auto& entry) { return entry.second != nullptr; });
  } catch (const std::bad_alloc&) {
    // Rules that could not be read in full count as missing.
  }
  if (!complete) entries_.clear();
  initialised_.store(complete, std::memory_order_release);
  return complete;
}

void CFileTypeJudge::Uninit() {
  std::lock_guard<std::mutex> lock(mutex_);
  initialised_.store(false, std::memory_order_release);
  entries_.clear();
}

void CFileTypeJudge::LoadArchive() {
  CJzSettingCfg* profile = Base::single_instance<CJzSettingCfg>::instance();
  _nrx_smart_ptr_t<INrxXmlNode> file_type =
      profile != nullptr ? profile->GetFileTypeNode() : _nrx_smart_ptr_t<INrxXmlNode>();
  _nrx_smart_ptr_t<INrxXmlNode> archive;
  if (file_type) archive = SelectXmlNode(file_type.Get(), L"archive");
  entries_[kArchiveClass] = ParseEntry(archive.Get());
}

std::unique_ptr<CFileTypeJudge::TypeEntry> CFileTypeJudge::ParseEntry(INrxXmlNode* archive) {
  if (archive == nullptr) return nullptr;
  CXmlElementReader element{_nrx_smart_ptr_t<INrxXmlElement>(archive)};
  auto entry = std::make_unique<TypeEntry>();
  // A piece that is no decimal id is skipped with a log line: the other rules still hold,
  // and a typing error in one id does not turn every archive into a plain file.
  for (const std::wstring& piece : ListPieces(element.GetAttribute(L"value"))) {
    int32_t id = 0;
    if (ParseTypeId(piece, id)) {
      entry->typeIds.insert(static_cast<uint32_t>(id));
    } else {
      CLogStream<LOG_ERROR>() << L"archive value[" << piece << L"] is not a file type id\n";
    }
  }
  entry->extInclude = ListPieces(element.GetAttribute(L"extinclude"));
  entry->extExclude = ListPieces(element.GetAttribute(L"extexclude"));
  return entry;
}

int32_t CFileTypeJudge::JudgeFileClass(int32_t type, const wchar_t* path) const {
  if (path == nullptr) return 0;
  CPublicHelper* helper = CPublicHelper::Instance();
  std::wstring extension = helper != nullptr ? helper->QueryFileExtension(path) : std::wstring();
  LowerAsciiLetters(extension);
  for (const auto& [file_class, entry] : entries_) {
    if (!entry) continue;
    const bool matches = entry->typeIds.count(static_cast<uint32_t>(type)) != 0
                             ? entry->extExclude.count(extension) == 0
                             : entry->extInclude.count(extension) != 0;
    if (matches) return file_class;
  }
  return 0;
}
