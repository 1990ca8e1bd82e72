#include "scan/virus_class/virus_class_mgr.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "base/bags/bundle_accessors.h"
#include "base/bags/xml_accessors.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"
#include "scan/profile/load_xml_root.h"

namespace VirusClass {

namespace {

constexpr HRESULT kMalformed = -1;
constexpr wchar_t kFallbackLanguage[] = L"zh-cn";
constexpr wchar_t kFallbackClassName[] = L"Virus";

// An error while testing counts as absent.
bool PathExists(const std::wstring& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(WToUtf8(path.c_str())), error) && !error;
}

// Writes `text` under `key` when there is one: the bundle refuses a null value.
void SetText(IASBundle* output, const char* key, const std::wstring* text) {
  if (text != nullptr) output->SetWString(key, text->c_str());
}

// The class name of a class without one in the language: the virus name up to its first "." (all of
// it without one), or "Virus" when the engine gave no name.
std::wstring FallbackClassName(const std::wstring& virus_name) {
  if (virus_name.empty()) return kFallbackClassName;
  return virus_name.substr(0, virus_name.find(L'.'));
}

// Reads every element of `list` into `items`, in order; false at the first one that does not parse.
template <class Item>
bool ParseClassList(INrxXmlNodeList* list, std::vector<Item>& items) {
  const int count = GetXmlNodeCount(list);
  for (int index = 0; index < count; ++index) {
    Item item;
    if (!item.Parse(GetXmlNodeItem(list, static_cast<uint32_t>(index)))) return false;
    items.push_back(std::move(item));
  }
  return true;
}

// The options' wide "default_language", empty when absent or of another type. One that is
// there but cannot be read (no memory) throws std::bad_alloc: taken as absent, the table
// would run with another language.
std::wstring DefaultLanguageOf(IASBundle* options) {
  std::wstring language;
  if (ReadBundleWString(options, kDefaultLanguage, language)) return language;
  uint32_t length = 0;
  if (options->GetWString(kDefaultLanguage, nullptr, &length) == NRX_S_BUFFER_TOO_SMALL)
    throw std::bad_alloc();
  return std::wstring();
}

}  // namespace

HRESULT CVirusClassMgr::Load(IASBundle* options) {
  try {
    if (options == nullptr) return NRX_E_INVALIDARG;
    std::wstring path;
    if (!ReadBundleWString(options, kConfigFilePath, path) || path.empty() || !PathExists(path))
      return NRX_E_INVALIDARG;
    if (loaded_.load(std::memory_order_acquire)) return NRX_S_OK;
    std::lock_guard<std::recursive_mutex> lock(load_mutex_);
    if (loaded_.load(std::memory_order_acquire)) return NRX_S_OK;
    return LoadFile(path, DefaultLanguageOf(options));
  } catch (const std::bad_alloc&) {
    return NRX_E_OUTOFMEMORY;
  } catch (...) {
    return kMalformed;  // the reader failed on the document
  }
}

HRESULT CVirusClassMgr::LoadFile(const std::wstring& path, const std::wstring& default_language) {
  _nrx_smart_ptr_t<INrxXmlNode> root = LoadXmlRoot(path.c_str(), L"profile");
  if (!root) return NRX_E_INVALIDARG;
  _nrx_smart_ptr_t<INrxXmlNode> class_root = RequireXmlNode(root, L"virusclasses");
  if (!class_root) return NRX_E_INVALIDARG;
  _nrx_smart_ptr_t<INrxXmlNodeList> class_list = RequireXmlNodes(class_root, L"class");
  if (!class_list) return NRX_E_INVALIDARG;

  // Built aside and kept only when the whole file loads, so that a failed load leaves nothing
  // behind for a later one to add to.
  std::vector<CVirusClassItem> classes;
  if (!ParseClassList(class_list.Get(), classes) || classes.empty()) return kMalformed;
  std::vector<std::wstring> mobile_names;
  for (const CVirusClassItem& item : classes)
    if (item.mobile) mobile_names.push_back(item.name);

  {
    std::lock_guard<std::mutex> lock(language_mutex_);
    if (!default_language.empty())
      language_ = default_language;
    else if (language_.empty())
      language_ = kFallbackLanguage;
  }

  std::vector<CVirusSubItem> mobile_classes;
  _nrx_smart_ptr_t<INrxXmlNode> mobile_root = RequireXmlNode(root, L"mobilevirusclasses");
  if (mobile_root) {
    _nrx_smart_ptr_t<INrxXmlNodeList> mobile_list = RequireXmlNodes(mobile_root, L"class");
    if (!mobile_list) return NRX_E_INVALIDARG;
    if (!ParseClassList(mobile_list.Get(), mobile_classes)) return kMalformed;
  }

  classes_ = std::move(classes);
  mobile_classes_ = std::move(mobile_classes);
  mobile_class_names_ = std::move(mobile_names);
  loaded_.store(true, std::memory_order_release);
  return NRX_S_OK;
}

HRESULT CVirusClassMgr::SetLanguage(const wchar_t* language) {
  if (language == nullptr) return NRX_E_INVALIDARG;
  try {
    std::lock_guard<std::mutex> lock(language_mutex_);
    language_ = language;
  } catch (const std::bad_alloc&) {
    return NRX_E_OUTOFMEMORY;
  }
  return NRX_S_OK;
}

bool CVirusClassMgr::IsLoaded() const {
  if (loaded_.load(std::memory_order_acquire)) return true;
  // Not yet: wait for a load in progress to finish.
  std::lock_guard<std::recursive_mutex> lock(load_mutex_);
  return loaded_.load(std::memory_order_acquire);
}

HRESULT CVirusClassMgr::Classify(IASBundle* input, IASBundle* output,
                                 const wchar_t* language) const {
  if (input == nullptr || output == nullptr) return NRX_E_INVALIDARG;
  if (!IsLoaded()) return kMalformed;
  try {
    const CVirusClassItem* chosen = ChooseClass(input);
    if (chosen == nullptr) return kMalformed;
    const std::wstring used = language != nullptr ? std::wstring(language) : CurrentLanguage();
    output->SetInt32(kVirusClassId, chosen->id);
    output->SetWString(kVirusClassLanguage, used.c_str());
    SetText(output, kVirusClassDescribe, TextIn(chosen->describes, used));
    output->SetWString(kVirusMainName, chosen->name.c_str());

    const std::wstring virus_name = GetBundleWString(input, item_keys::kVirusName, L"");
    std::wstring sub_name;
    if (SplitVirusName(virus_name, sub_name) && !mobile_classes_.empty()) {
      const CVirusSubItem& sub_class = ChooseSubClass(sub_name);
      SetText(output, kVirusClassRisk, TextIn(sub_class.risks, used));
      SetText(output, kVirusClassName, TextIn(sub_class.classNames, used));
      return NRX_S_OK;
    }
    SetText(output, kVirusClassRisk, TextIn(chosen->risks, used));
    const std::wstring* class_name = TextIn(chosen->classNames, used);
    output->SetWString(kVirusClassName, class_name != nullptr
                                            ? class_name->c_str()
                                            : FallbackClassName(virus_name).c_str());
    return NRX_S_OK;
  } catch (const std::bad_alloc&) {
    return kMalformed;  // no class could be written
  }
}

bool CVirusClassMgr::SplitVirusName(const std::wstring& virus_name, std::wstring& sub_name) const {
  const size_t slash = virus_name.find(L'/');
  const size_t dot = virus_name.find(L'.');
  if (slash == std::wstring::npos || (dot != std::wstring::npos && dot < slash)) return false;
  const std::wstring prefix = virus_name.substr(0, slash);
  if (std::find(mobile_class_names_.begin(), mobile_class_names_.end(), prefix) ==
      mobile_class_names_.end()) {
    return false;
  }
  sub_name = virus_name.substr(slash + 1, dot == std::wstring::npos ? dot : dot - slash - 1);
  return true;
}

const CVirusClassItem* CVirusClassMgr::ChooseClass(IASBundle* input) const {
  // The rules of default classes (id 0) are never evaluated.
  const CVirusClassItem* chosen = nullptr;
  for (const CVirusClassItem& item : classes_) {
    if (item.id == 0)
      chosen = &item;
    else if (item.Matches(input))
      return &item;
  }
  return chosen;
}

const CVirusSubItem& CVirusClassMgr::ChooseSubClass(const std::wstring& sub_name) const {
  for (const CVirusSubItem& sub_class : mobile_classes_)
    if (sub_class.name == sub_name) return sub_class;
  return mobile_classes_.front();
}

std::wstring CVirusClassMgr::CurrentLanguage() const {
  std::lock_guard<std::mutex> lock(language_mutex_);
  return language_;
}

}  // namespace VirusClass
