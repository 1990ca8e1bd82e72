// Shared pieces of the virus-class table tests: small XML tables written to temporary
// files, loads with options, and classification of engine reports.
#ifndef TESTS_SCAN_VIRUS_CLASS_TEST_FIXTURE_H_
#define TESTS_SCAN_VIRUS_CLASS_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "item_test_support.h"
#include "jz_item_keys.h"
#include "scan/virus_class/virus_class_mgr.h"

namespace testing_support {

// The pieces of a table, as XML text.
// A "language" element.
inline std::string Lang(const std::string& id, const std::string& text) {
  return "<language id=\"" + id + "\" text=\"" + text + "\"/>";
}
// A language-texts element with `languages` inside.
inline std::string Texts(const std::string& tag, const std::string& languages) {
  return "<" + tag + ">" + languages + "</" + tag + ">";
}
// The three texts of a class named `name`, in "en-us" and "zh-cn": "<name> class",
// "<name> risk", "<name> describe", with " zh" appended for "zh-cn".
inline std::string ClassTexts(const std::string& name) {
  std::string texts;
  for (const char* tag : {"classname", "risk", "describe"}) {
    const std::string text = name + " " + tag;
    texts += Texts(tag, Lang("en-us", text) + Lang("zh-cn", text + " zh"));
  }
  return texts;
}
// A rule "item" of `scanner`.
inline std::string Rule(const std::string& scanner, const std::string& field,
                        const std::string& type, const std::string& match,
                        const std::string& value) {
  return "<item scannerid=\"" + scanner + "\" field=\"" + field + "\" type=\"" + type +
         "\" match=\"" + match + "\" value=\"" + value + "\"/>";
}
// A rule of the local engine on "virus_name".
inline std::string NameRule(const std::string& match, const std::string& value) {
  return Rule("2", "virus_name", "string", match, value);
}
// A "class" of "virusclasses" with the texts of ClassTexts and `rules` in "matchrules";
// `extra` goes inside the class too.
inline std::string Class(const std::string& id, const std::string& name, const std::string& rules,
                         const std::string& extra = "") {
  return "<class defineid=\"" + id + "\" name=\"" + name + "\">" + ClassTexts(name) +
         "<matchrules>" + rules + "</matchrules>" + extra + "</class>";
}
// The whole file: `classes` inside "virusclasses", then `after` (such as the mobile list).
inline std::string Table(const std::string& classes, const std::string& after = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<profile><virusclasses>" + classes +
         "</virusclasses>" + after + "</profile>\n";
}

class VirusClassTest : public ItemTest {
 protected:
  // Writes `xml` to a new file and loads it into `table`; the load's code.
  HRESULT LoadText(VirusClass::CVirusClassMgr& table, const std::string& xml,
                   const wchar_t* default_language = nullptr) {
    const std::string name = "table" + std::to_string(files_written_++) + ".xml";
    dir_.Write(name, xml);
    return LoadPath(table, dir_.path() + name, default_language);
  }
  static HRESULT LoadPath(VirusClass::CVirusClassMgr& table, const std::string& path,
                          const wchar_t* default_language = nullptr) {
    return table.Load(Options(path, default_language).Get());
  }
  // The options of a load of the file at `path`.
  static _nrx_smart_ptr_t<IASBundle> Options(const std::string& path,
                                             const wchar_t* default_language) {
    _nrx_smart_ptr_t<IASBundle> options =
        Bag({}, {{VirusClass::kConfigFilePath, Wide(path).c_str()}});
    if (default_language != nullptr)
      options->SetWString(VirusClass::kDefaultLanguage, default_language);
    return options;
  }
  // An engine's report: its id and the virus name (none for null).
  static _nrx_smart_ptr_t<IASBundle> Report(int32_t scanner_id, const wchar_t* virus_name) {
    _nrx_smart_ptr_t<IASBundle> report = Bag({{item_keys::kScannerId, scanner_id}});
    if (virus_name != nullptr) report->SetWString(item_keys::kVirusName, virus_name);
    return report;
  }
  // What Classify wrote for `report`, and its code in `code`.
  static _nrx_smart_ptr_t<IASBundle> Classified(const VirusClass::CVirusClassMgr& table,
                                                IASBundle* report, HRESULT* code = nullptr,
                                                const wchar_t* language = nullptr) {
    _nrx_smart_ptr_t<IASBundle> output = Bag({});
    const HRESULT result = table.Classify(report, output.Get(), language);
    if (code != nullptr) *code = result;
    return output;
  }
  // The wide text under `key`; "<absent>" when Classify did not write it.
  static std::wstring Text(IASBundle* bag, const char* key) {
    return GetBundleWString(bag, key, L"<absent>");
  }
  // The main name given to `report`; "<absent>" when none.
  static std::wstring MainName(const VirusClass::CVirusClassMgr& table, IASBundle* report) {
    return Text(Classified(table, report).Get(), VirusClass::kVirusMainName);
  }
  static std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
  }

  TempSdkRoot dir_;

 private:
  int files_written_ = 0;
};

}  // namespace testing_support

#endif  // TESTS_SCAN_VIRUS_CLASS_TEST_FIXTURE_H_
