// Loading the virus-class table: the code of each defect, what loads, and that a failed
// load leaves nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "special_files.h"
#include "virus_class_test_fixture.h"

namespace {

using namespace testing_support;  // the table builders and the fixture
using VirusClass::CVirusClassMgr;

// Checks what the loader of the virus-class table accepts, and the code it answers when it
// refuses. Bad options, unreadable files and a wrong outer XML structure give NRX_E_INVALIDARG;
// defects in the classes, their rules or the sub-classes give -1. Most tables are built as text
// and loaded through the fixture, and the result is then judged by IsLoaded and by classifying a
// report. The other tests cover special and oversized files, number parsing, skipped rules,
// repeated loads and the sample table.
constexpr HRESULT kMalformed = -1;

// Fits engine 2 and names starting with W. The reports classified after failed loads use such
// names, so a class left behind by mistake would show up in the answer.
const std::string kRule = NameRule("begin", "W");
const std::string kGood = Class("5", "Good", kRule);
// One text of each kind that a class must have. Rows that test another defect include it, so the
// missing or broken part is the only reason for the failure.
const std::string kTexts = Texts("classname", Lang("en-us", "n")) +
                           Texts("risk", Lang("en-us", "r")) +
                           Texts("describe", Lang("en-us", "d"));

// A class with the given attributes and inner XML.
std::string RawClass(const std::string& attributes, const std::string& inside) {
  // Adds nothing of its own, unlike Class, so a row can leave out an attribute, a text or the rule
  // list. The attributes are passed with their quotes.
  return "<class " + attributes + ">" + inside + "</class>";
}
std::string Rules(const std::string& items) { return "<matchrules>" + items + "</matchrules>"; }
std::string SubClasses(const std::string& classes) {
  return "<mobilevirusclasses>" + classes + "</mobilevirusclasses>";
}
// The texts for a sub-class, without a description, for rows whose defect is in the attributes.
const std::string kSubTexts =
    Texts("risk", Lang("en-us", "r")) + Texts("classname", Lang("en-us", "n"));

// A single defect anywhere fails the whole load, even when a good class comes before it. Malformed
// rules are an exception as long as one usable rule is left in the class; the row where every rule
// is malformed fails.
TEST_F(VirusClassTest, EachDefectOfTheFileFailsTheLoadWithItsCode) {
  struct Case {
    const char* what;
    std::string content;
    HRESULT code;
  };
  const Case cases[] = {
      {"not XML", "<profile><virusclasses>", NRX_E_INVALIDARG},
      {"another root", "<table><virusclasses>" + kGood + "</virusclasses></table>",
       NRX_E_INVALIDARG},
      {"no virusclasses", "<profile><classes>" + kGood + "</classes></profile>", NRX_E_INVALIDARG},
      {"no class", Table(""), kMalformed},
      {"class without defineid", Table(RawClass("name=\"N\"", kTexts + Rules(kRule))), kMalformed},
      {"class without name", Table(RawClass("defineid=\"5\"", kTexts + Rules(kRule))), kMalformed},
      {"class without classname",
       Table(RawClass("defineid=\"5\" name=\"N\"", Texts("risk", Lang("en-us", "r")) +
                                                       Texts("describe", Lang("en-us", "d")) +
                                                       Rules(kRule))),
       kMalformed},
      {"class without matchrules", Table(RawClass("defineid=\"5\" name=\"N\"", kTexts)),
       kMalformed},
      {"describe without languages",
       Table(RawClass("defineid=\"5\" name=\"N\"", Texts("classname", Lang("en-us", "n")) +
                                                       Texts("risk", Lang("en-us", "r")) +
                                                       "<describe/>" + Rules(kRule))),
       kMalformed},
      {"a language without text",
       Table(RawClass("defineid=\"5\" name=\"N\"",
                      Texts("classname", Lang("en-us", "n") + "<language id=\"zh-cn\"/>") + kTexts +
                          Rules(kRule))),
       kMalformed},
      {"a language without id",
       Table(RawClass("defineid=\"5\" name=\"N\"",
                      Texts("classname", "<language text=\"t\"/>") + kTexts + Rules(kRule))),
       kMalformed},
      {"every rule malformed",
       Table(Class("5", "N",
                   Rule("2", "virus_name", "float", "equal", "x") +
                       Rule("2", "virus_name", "string", "like", "x") +
                       "<item scannerid=\"2\" field=\"virus_name\" type=\"string\" value=\"x\"/>")),
       kMalformed},
      {"defineid abc", Table(Class("abc", "N", kRule)), kMalformed},
      {"defineid empty", Table(Class("", "N", kRule)), kMalformed},
      {"defineid too large", Table(Class("2147483648", "N", kRule)), kMalformed},
      {"defineid too small", Table(Class("-2147483649", "N", kRule)), kMalformed},
      {"scannerid abc", Table(Class("5", "N", Rule("abc", "virus_name", "string", "in", "x"))),
       kMalformed},
      {"a good class, then a bad one", Table(kGood + Class("x", "N", kRule)), kMalformed},
      {"sub-class without risk",
       Table(kGood, SubClasses(RawClass("defineid=\"1\" name=\"S\"",
                                        Texts("classname", Lang("en-us", "n"))))),
       kMalformed},
      {"sub-class without name", Table(kGood, SubClasses(RawClass("defineid=\"1\"", kSubTexts))),
       kMalformed},
      {"sub-class defineid abc",
       Table(kGood, SubClasses(RawClass("defineid=\"abc\" name=\"S\"", kSubTexts))), kMalformed},
  };
  for (const Case& c : cases) {
    // A fresh table for each row, so that no row can be affected by what an earlier one loaded.
    CVirusClassMgr table;
    EXPECT_EQ(LoadText(table, c.content), c.code) << c.what;
    EXPECT_FALSE(table.IsLoaded()) << c.what;
    // The report would fit kRule, so an empty output shows that no class survived, also in the row
    // where a good class was read before the bad one.
    auto output = Classified(table, Report(2, L"W").Get());
    EXPECT_EQ(Count(output.Get()), 0) << c.what;
  }
}

// All attempts use the same table, so the last check also shows that no refused load marks it as
// loaded. The path must be a text: the bundle that holds it as the integer 1 is refused like one
// without it.
TEST_F(VirusClassTest, BadOptionsAndMissingFilesAreRefused) {
  CVirusClassMgr table;
  EXPECT_EQ(table.Load(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(table.Load(Bag({}).Get()), NRX_E_INVALIDARG);  // no "config_file_path"
  EXPECT_EQ(table.Load(Bag({{VirusClass::kConfigFilePath, 1}}).Get()), NRX_E_INVALIDARG);
  EXPECT_EQ(LoadPath(table, ""), NRX_E_INVALIDARG);
  EXPECT_EQ(LoadPath(table, dir_.path() + "absent.xml"), NRX_E_INVALIDARG);
  EXPECT_EQ(LoadPath(table, dir_.path() + "conf"), NRX_E_INVALIDARG);  // a folder: no root
  EXPECT_FALSE(table.IsLoaded());
}

TEST_F(VirusClassTest, AFifoDeviceOrSocketLoadsNoClassAndIsAnsweredAtOnce) {
  const SpecialFiles special(dir_.path());
  ASSERT_TRUE(special.complete());
  for (const SpecialFile& file : special.all()) {
    // Table and result are shared with the lambda, and the path is copied into it, so a load still
    // running after the time limit does not use objects of a test body that has ended.
    auto table = std::make_shared<CVirusClassMgr>();
    auto code = std::make_shared<HRESULT>(0);
    // Ends the test on a timeout, before the result is read below while the load might still be
    // writing it.
    ASSERT_TRUE(ReturnsInTime([table, code, path = file.path] { *code = LoadPath(*table, path); }))
        << file.kind;
    EXPECT_EQ(*code, NRX_E_INVALIDARG) << file.kind;
    EXPECT_FALSE(table->IsLoaded()) << file.kind;
  }
}

TEST_F(VirusClassTest, ATableOfMoreThan16MiBLoadsNoClass) {
  // 16 shifted by 20 bits is 16777216 bytes. A file of exactly this size still loads; one byte
  // more is refused.
  const uint64_t limit = uint64_t(16) << 20;
  const std::string xml = Table(kGood);
  for (const uint64_t size : {limit, limit + 1}) {
    const std::string path = dir_.path() + "sparse" + std::to_string(size) + ".xml";
    ASSERT_TRUE(WriteSparseFile(path, size, xml));
    CVirusClassMgr table;
    EXPECT_EQ(LoadPath(table, path), size <= limit ? 0 : NRX_E_INVALIDARG) << size;
    EXPECT_EQ(table.IsLoaded(), size <= limit) << size;
  }
}

// Leading white space and a sign are accepted and reading stops at the first character that is not
// a digit: "12x" gives 12 and "2.9" gives 2. Both ends of the int32 range load, while the defect
// cases above show that one step beyond either end is refused.
TEST_F(VirusClassTest, NumbersAreReadLikeTheStandardConversion) {
  struct Case {
    const char* define_id;
    const char* scanner_id;
    int32_t id;
    // The engine id of the report. The rule fits only if its scannerid text was read as this
    // number, and as the table has no default class, a wrong reading leaves the id at -100.
    int32_t engine;
  };
  const Case cases[] = {
      {"12x", "2x", 12, 2},
      {" +7", "\t1", 7, 1},
      {"-3", "+2", -3, 2},
      {"2147483647", "02", 2147483647, 2},
      {"-2147483648", "2.9", -2147483648, 2},
  };
  for (const Case& c : cases) {
    CVirusClassMgr table;
    ASSERT_EQ(
        LoadText(table, Table(Class(c.define_id, "N",
                                    Rule(c.scanner_id, "virus_name", "string", "begin", "W")))),
        0)
        << c.define_id;
    auto output = Classified(table, Report(c.engine, L"Worm").Get());
    EXPECT_EQ(GetBundleInt32(output.Get(), VirusClass::kVirusClassId, -100), c.id) << c.define_id;
  }
}

// A rule with an unknown type, an unknown match or no value is dropped and the rest of its class
// stays usable. An empty rule list loads too, unlike a list in which every rule is malformed.
TEST_F(VirusClassTest, SkippedRulesLeaveTheOthersAndAnEmptyRuleListLoads) {
  const std::string rules =
      Rule("2", "virus_name", "float", "equal", "Worm") +  // unknown type
      "<item scannerid=\"2\" field=\"virus_name\" type=\"string\" match=\"equal\"/>" +  // no value
      Rule("2", "virus_name", "string", "like", "Worm") +  // unknown match
      Rule("2", "virus_name", "string", "equal", "Trojan");
  CVirusClassMgr table;
  ASSERT_EQ(
      LoadText(table, Table(Class("0", "D", "") + Class("5", "N", rules) +
                            RawClass("defineid=\"6\" name=\"Empty\"", kTexts + "<matchrules/>"))),
      0);
  // Two of the dropped rules carry the value "Worm", so getting the default class shows that they
  // take no part.
  EXPECT_EQ(MainName(table, Report(2, L"Worm").Get()), L"D");
  EXPECT_EQ(MainName(table, Report(2, L"trojan").Get()), L"N");
}

// Once a table is loaded, a further load answers 0 and leaves the content alone, even if the new
// text is not XML. A path that cannot be opened is still refused, and that refusal does not unload
// the table.
TEST_F(VirusClassTest, ALoadedTableStaysAsItWas) {
  CVirusClassMgr table;
  ASSERT_EQ(LoadText(table, Table(Class("0", "First", ""))), 0);
  EXPECT_EQ(LoadText(table, Table(Class("0", "Second", ""))), 0);
  EXPECT_EQ(LoadText(table, "not xml"), 0);
  EXPECT_EQ(MainName(table, Report(2, L"W").Get()), L"First");
  // The options are still checked first.
  EXPECT_EQ(LoadPath(table, dir_.path() + "absent.xml"), NRX_E_INVALIDARG);
  EXPECT_TRUE(table.IsLoaded());
}

// A load that fails part-way leaves no class behind for a later load to add to.
TEST_F(VirusClassTest, AFailedLoadLeavesNothingForTheNextLoad) {
  CVirusClassMgr table;
  // A complete class, also marked as mobile, so both its rule and its name as a mobile prefix
  // could be left behind.
  const std::string stale = Class("5", "Stale", kRule, "<mobilevirus/>");
  EXPECT_EQ(LoadText(table, Table(stale + Class("bad", "N", kRule))), kMalformed);
  // Fails later than the load before it: the class list is good and the defect, a missing name, is
  // in the sub-classes.
  EXPECT_EQ(LoadText(table, Table(stale, SubClasses(RawClass("defineid=\"1\"", kSubTexts)))),
            kMalformed);
  ASSERT_EQ(LoadText(table, Table(Class("0", "Fresh", ""))), 0);
  // "Worm" fits the rule of the stale class, and a fitting non-zero class beats a default one, so
  // "Fresh" is the answer only if the stale class is gone.
  EXPECT_EQ(MainName(table, Report(2, L"Worm").Get()), L"Fresh");
  std::wstring sub_name;
  EXPECT_FALSE(table.SplitVirusName(L"Stale/Spy.Gen", sub_name));
}

// The sample table of the SDK root, against the names the stand-in engines report (every
// detection with "risk_class" 1), in both of its languages.
TEST_F(VirusClassTest, TheSampleTableNamesTheStandInEnginesDetections) {
  CVirusClassMgr table;
  ASSERT_EQ(LoadPath(table, kSdkRoot + "conf/VirusClass.xml"), 0);
  struct Case {
    int32_t scanner_id;
    const wchar_t* virus_name;
    const wchar_t* main_name;
    const wchar_t* class_name_en;
    const wchar_t* class_name_zh;
  };
  // The last two rows show the fallback for mobile names: "Unlisted" gets the same "Spyware" text
  // as "Spy".
  const Case cases[] = {
      {2, L"EICAR-Test-File", L"TestFile", L"Test file", L"\u6d4b\u8bd5\u6587\u4ef6"},
      {2, L"Trojan.Test.JzsdkSample", L"Trojan", L"Trojan", L"\u6728\u9a6c"},
      {2, L"Test.Pattern.JzsdkSample", L"Malware", L"Malware", L"\u6076\u610f\u7a0b\u5e8f"},
      {1, L"Cloud.EICAR-Test-File", L"CloudRisk", L"Cloud verdict",
       L"\u4e91\u67e5\u6740\u7ed3\u679c"},
      {2, L"Android/Spy.Agent", L"Android", L"Spyware", L"\u95f4\u8c0d\u8f6f\u4ef6"},
      {2, L"Android/Unlisted.A", L"Android", L"Spyware", L"\u95f4\u8c0d\u8f6f\u4ef6"},
  };
  for (const Case& c : cases) {
    auto report = Report(c.scanner_id, c.virus_name);
    report->SetInt32(item_keys::kRiskClass, 1);
    // The language is passed with each call, so one loaded table answers in both.
    for (const wchar_t* language : {L"en-us", L"zh-cn"}) {
      auto output = Classified(table, report.Get(), nullptr, language);
      EXPECT_EQ(Text(output.Get(), VirusClass::kVirusMainName), c.main_name) << c.virus_name;
      EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassName),
                language[0] == L'e' ? c.class_name_en : c.class_name_zh)
          << c.virus_name;
      // Only the presence of a risk text is checked, so its wording can change in the sample
      // table, but it has to exist in both languages.
      EXPECT_NE(Text(output.Get(), VirusClass::kVirusClassRisk), L"<absent>") << c.virus_name;
    }
  }
}

}  // namespace
