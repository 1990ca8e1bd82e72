// The virus-class table "VirusClass.xml": sorts an engine's detection into a class with an id, a
// main name and texts in the language in use.
#ifndef SCAN_VIRUS_CLASS_VIRUS_CLASS_MGR_H_
#define SCAN_VIRUS_CLASS_VIRUS_CLASS_MGR_H_

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "jz_bundle.h"
#include "scan/virus_class/virus_class_item.h"
#include "scan/virus_class/virus_sub_item.h"

namespace VirusClass {

// Keys of the options bundle of Load.
inline constexpr char kConfigFilePath[] = "config_file_path";   // wide: the table's file
inline constexpr char kDefaultLanguage[] = "default_language";  // wide, optional

// Keys that Classify writes into its output bundle.
inline constexpr char kVirusClassId[] = "virus_class_id";              // int32
inline constexpr char kVirusClassLanguage[] = "virus_class_language";  // wide
inline constexpr char kVirusClassDescribe[] = "virus_class_Describe";  // wide
inline constexpr char kVirusMainName[] = "VIRUS_MAIN_NAME";            // wide
inline constexpr char kVirusClassRisk[] = "virus_class_risk";          // wide
inline constexpr char kVirusClassName[] = "virus_class_name";          // wide

// The table: classes chosen by rules over an engine's result bundle, and mobile sub-classes that
// refine the texts of names of the form prefix/sub-name.rest. It loads once and stays loaded; the
// language can change at any time. Load and IsLoaded serialise on one lock, a Classify that starts
// during a Load waits for it, and once loaded Classify reads the table without taking that lock.
// Safe for concurrent use; no operation throws.
class CVirusClassMgr {
 public:
  CVirusClassMgr() = default;
  CVirusClassMgr(const CVirusClassMgr&) = delete;
  CVirusClassMgr& operator=(const CVirusClassMgr&) = delete;

  // Reads the file named by the options' "config_file_path"; "default_language", when not empty,
  // becomes the language, else the language is "zh-cn" unless one was set. 0 when loaded (or
  // already loaded); NRX_E_INVALIDARG (0x80070057) for null options, an empty path, a path naming
  // nothing, a file without a "profile" root or a required element; NRX_E_OUTOFMEMORY (0x8007000E)
  // when memory runs out; -1 for malformed content. A failed load leaves no class in the table,
  // which stays not loaded.
  HRESULT Load(IASBundle* options);
  // The language that Classify uses when given none: 0; NRX_E_INVALIDARG for null;
  // NRX_E_OUTOFMEMORY, with the language unchanged, when it cannot be copied.
  HRESULT SetLanguage(const wchar_t* language);
  bool IsLoaded() const;
  // Writes the keys above for the class of `input` (an engine's result bundle) into `output`, with
  // the texts of `language` (null: the current language); a text the class lacks for the language
  // is not written. 0 when a class was chosen; NRX_E_INVALIDARG for a null bundle; -1 when the
  // table is not loaded, no class fits, or memory runs out.
  HRESULT Classify(IASBundle* input, IASBundle* output, const wchar_t* language) const;
  // True when `virus_name` is prefix/sub-name.rest (the "/" before the first ".") and the prefix is
  // the name of a mobile class; `sub_name` is then the text between the "/" and the first "." (or
  // the end). REQUIRES: the table is loaded. May throw std::bad_alloc.
  bool SplitVirusName(const std::wstring& virus_name, std::wstring& sub_name) const;

 private:
  HRESULT LoadFile(const std::wstring& path, const std::wstring& default_language);
  // The first fitting class with an id other than 0, else the last class with id 0; null when there
  // is none.
  const CVirusClassItem* ChooseClass(IASBundle* input) const;
  // The first sub-class named `sub_name`, else the first sub-class. REQUIRES: mobile_classes_ is
  // not empty.
  const CVirusSubItem& ChooseSubClass(const std::wstring& sub_name) const;
  std::wstring CurrentLanguage() const;

  std::atomic<bool> loaded_{false};
  mutable std::recursive_mutex load_mutex_;
  mutable std::mutex language_mutex_;
  std::wstring language_;  // guarded by language_mutex_
  // Written once under load_mutex_ before loaded_ is set, read-only afterwards.
  std::vector<CVirusClassItem> classes_;
  std::vector<CVirusSubItem> mobile_classes_;
  std::vector<std::wstring> mobile_class_names_;
};

}  // namespace VirusClass

#endif  // SCAN_VIRUS_CLASS_VIRUS_CLASS_MGR_H_
