// Classification by the virus-class table: every kind and type of rule against engine
// reports, the choice among classes, the texts and their language, and mobile names.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "virus_class_test_fixture.h"

namespace {

using namespace testing_support;  // the table builders and the fixture
using VirusClass::CVirusClassMgr;

// Checks how a loaded virus-class table turns an engine report into class texts. Small XML tables
// are put together by the fixture's builders and loaded into a CVirusClassMgr. A report bundle
// holding the engine id, a virus name and sometimes a risk value is then classified, and the
// output bundle is compared with the expected texts. Most tests run rows of cases and name the row
// in the failure message. The later ones cover mobile names, refused arguments and classification
// while another thread changes the language.
constexpr char kName[] = "virus_name";
constexpr char kRisk[] = "risk_class";
// Marks a field that is to be left out of the report. It differs from -1 and -7, which the rule
// cases store as real negative values, so an absent value and a negative one stay separate cases.
constexpr int32_t kAbsent = -2;

// Tests one rule at a time by its effect: the table holds a default class and the class "Hit" with
// just that rule, so the main name tells whether the rule matched. For example "in" with "1,2,3"
// matches a risk of 2 and gives "Hit", while "equal" with "05" is compared with the text "5" and
// gives "Default".
TEST_F(VirusClassTest, EachKindAndTypeOfRuleMatchesAsWritten) {
  struct Case {
    const char* field;
    const char* type;
    const char* match;
    const char* pattern;
    const wchar_t* name;  // "virus_name" of the report; null: absent
    int32_t risk;         // "risk_class" of the report
    // Expected result: true for the main name "Hit", false for "Default".
    bool hit;
  };
  const Case cases[] = {
      {kName, "string", "equal", "trojan", L"TROJAN", kAbsent, true},
      {kName, "string", "equal", "trojan", L"trojanx", kAbsent, false},
      {kName, "string", "equal",
       "\xc3\x84"
       "b",
       L"\u00c4B", kAbsent, true},                                        // A-Z fold
      {kName, "string", "equal", "\xc3\xa9", L"\u00c9", kAbsent, false},  // nothing else
      {kName, "string", "begin", "troj", L"TROJAN.A", kAbsent, true},
      {kName, "string", "begin", "Trojan.A.B", L"Trojan.A", kAbsent, false},
      {kName, "string", "end", ".gen", L"X.GEN", kAbsent, true},
      {kName, "string", "end", "x.gen", L"gen", kAbsent, false},
      {kName, "string", "contain", "jan", L"TROJAN", kAbsent, false},  // case-sensitive
      {kName, "string", "contain", "jan", L"a.trojan.b", kAbsent, true},
      {kName, "string", "contain", "", L"x", kAbsent, true},
      {kName, "string", "contain", "", L"", kAbsent, false},  // an empty value never matches
      {kName, "string", "contain", "", nullptr, kAbsent, false},
      {kName, "string", "in", "a,,b", L"B", kAbsent, true},
      {kName, "string", "in", "a,,b", L"", kAbsent, false},
      {kName, "string", "in", "a,,b", L"c", kAbsent, false},
      {kName, "string", "in", "a, b", L"b", kAbsent, false},  // pieces are not trimmed
      {kName, "string", "in", "a, b", L" B", kAbsent, true},
      {kName, "string", "in", ",a", L"A", kAbsent, true},
      {kName, "string", "in", "a,", L"A", kAbsent, true},
      {kName, "string", "in", "", L"a", kAbsent, false},
      {kName, "STRING", "Equal", "x", L"X", kAbsent, true},  // type and match ignore case
      {kRisk, "string", "equal", "5", nullptr, 5, false},    // an int32 is not read as text
      {kRisk, "int", "equal", "5", nullptr, 5, true},
      {kRisk, "int", "equal", "05", nullptr, 5, false},  // the decimal text of 5 is "5"
      {kRisk, "int", "begin", "1", nullptr, 12, true},
      {kRisk, "int", "in", "1,2,3", nullptr, 2, true},
      {kRisk, "int", "equal", "0", nullptr, 0, true},
      {kRisk, "INT", "end", "1", nullptr, -1, false},  // negative values never take part
      {kRisk, "int", "contain", "", nullptr, -7, false},
      {kRisk, "int", "contain", "", nullptr, kAbsent, false},
      {kName, "int", "equal", "5", L"5", kAbsent, false},  // a text is not read as int32
  };
  for (const Case& c : cases) {
    // A new table for each row, because a table that has loaded once keeps its first content and
    // would ignore the rules of later rows.
    CVirusClassMgr table;
    // A defineid of 0 makes a default class, used when no other class fits. It stands before "Hit"
    // here, so a hit also shows that an earlier default class does not win by its position.
    const std::string classes = Class("0", "Default", "") +
                                Class("7", "Hit", Rule("2", c.field, c.type, c.match, c.pattern));
    ASSERT_EQ(LoadText(table, Table(classes)), 0) << c.match << " " << c.pattern;
    // The engine id 2 equals the scannerid of the rule. With another id the rule would not be
    // consulted, and the rows that expect a hit would fail.
    auto report = Report(2, c.name);
    // The value is set only when the row has one, so the rows with kAbsent test a report without
    // the field, not one holding -2.
    if (c.risk != kAbsent) report->SetInt32(kRisk, c.risk);
    EXPECT_EQ(MainName(table, report.Get()), c.hit ? L"Hit" : L"Default")
        << c.field << " " << c.type << " " << c.match << " [" << c.pattern << "]";
  }
}

// Classes are tried in table order and the first non-zero one with a matching rule wins. Only when
// none fits does a default class answer, and then the last of them: with D1, a class that does not
// fit, and D2, the answer is D2. Without a default class Classify answers -1 and writes nothing.
TEST_F(VirusClassTest, TheFirstFittingClassWinsElseTheLastDefaultClass) {
  // Matches the name "Worm.A", but only for engine 2, which is why the rows with scanner_id 1 or
  // none find no fitting class.
  const std::string fits = NameRule("begin", "W");
  const std::string never = NameRule("equal", "nothing");
  struct Case {
    const char* what;
    std::string classes;
    int32_t scanner_id;       // of the report, whose virus name is "Worm.A"
    const wchar_t* expected;  // "<absent>": no class, Classify answers -1
  };
  const Case cases[] = {
      {"first fitting non-zero class", Class("5", "First", fits) + Class("6", "Second", fits), 2,
       L"First"},
      {"a fitting class before a default one", Class("3", "Fits", fits) + Class("0", "Default", ""),
       2, L"Fits"},
      {"the last default class",
       Class("0", "D1", "") + Class("4", "No", never) + Class("0", "D2", ""), 2, L"D2"},
      {"rules of a default class are never evaluated",
       Class("0", "D1", fits) + Class("0", "D2", never), 2, L"D2"},
      {"only default classes", Class("0", "D1", fits) + Class("0", "D2", fits), 2, L"D2"},
      {"no group for the engine, no default", Class("5", "Local", fits), 1, L"<absent>"},
      {"no group for the engine falls back", Class("5", "Local", fits) + Class("0", "D", ""), 1,
       L"D"},
      {"no scanner_id at all", Class("5", "Local", fits) + Class("0", "D", ""), kAbsent, L"D"},
      {"a rule of another engine",
       Class("5", "Cloud", Rule("1", "virus_name", "string", "begin", "W")) + Class("0", "D", ""),
       2, L"D"},
      {"a class whose matchrules are empty fits nothing", Class("5", "Empty", ""), 2, L"<absent>"},
      {"any rule of the group", Class("5", "Any", never + fits), 2, L"Any"},
  };
  for (const Case& c : cases) {
    CVirusClassMgr table;
    ASSERT_EQ(LoadText(table, Table(c.classes)), 0) << c.what;
    // Built with Bag and not with Report, since Report takes an engine id and one row needs a
    // bundle without any.
    auto report = Bag({}, {{item_keys::kVirusName, L"Worm.A"}});
    if (c.scanner_id != kAbsent) report->SetInt32(item_keys::kScannerId, c.scanner_id);
    // Starts at a value that is neither 0 nor -1, so a code that was never filled in fails both
    // checks below.
    HRESULT code = 1;
    auto output = Classified(table, report.Get(), &code);
    // Text yields "<absent>" for a missing key, so the same comparison serves the rows where no
    // class is found.
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusMainName), c.expected) << c.what;
    if (std::wstring(c.expected) == L"<absent>") {
      EXPECT_EQ(code, -1) << c.what;
      EXPECT_EQ(Count(output.Get()), 0) << c.what << ": nothing is written";
    } else {
      EXPECT_EQ(code, 0) << c.what;
    }
  }
}

// Texts are looked up by language separately for the description, the risk and the class name, so
// one class can have some and lack others. Names starting with P reach "Partial"; the others, and
// a report without a name, fall to "Default".
TEST_F(VirusClassTest, TheTextsComeInTheLanguageAskedForOrTheCurrentOne) {
  // "Partial" has no "zh-cn" texts but a description; "de" texts exist for nobody.
  const std::string partial =
      "<class defineid=\"9\" name=\"Partial\">" + Texts("classname", Lang("en-us", "P class")) +
      Texts("risk", Lang("en-us", "P risk") + Lang("en-us", "repeated id")) +
      Texts("describe", Lang("en-us", "P describe") + Lang("zh-cn", "P describe zh")) +
      "<matchrules>" + NameRule("begin", "P") + "</matchrules></class>";
  // One table serves all rows, which also shows that a language passed to Classify counts for that
  // call only: after the rows asking for "en-us", a row with null gets "zh-cn" again.
  CVirusClassMgr table;
  ASSERT_EQ(LoadText(table, Table(Class("0", "Default", "") + partial)), 0);
  struct Case {
    const char* what;
    const wchar_t* virus_name;
    const wchar_t* language;  // null: the current one
    // The language the output names. It is the one asked for even when the class has no text in
    // it, as the "de" rows show.
    const wchar_t* used;
    int32_t id;
    const wchar_t* describe;
    const wchar_t* risk;
    // Only the class name has a substitute when its text is missing: the virus name up to its
    // first dot, so "P1.Trojan.X" gives "P1", or "Virus" when the report has no name. A missing
    // risk or description is left out of the output.
    const wchar_t* class_name;
  };
  const Case cases[] = {
      {"default language zh-cn", L"W.A", nullptr, L"zh-cn", 0, L"Default describe zh",
       L"Default risk zh", L"Default classname zh"},
      {"asked for", L"W.A", L"en-us", L"en-us", 0, L"Default describe", L"Default risk",
       L"Default classname"},
      {"first text of a repeated id", L"P.A", L"en-us", L"en-us", 9, L"P describe", L"P risk",
       L"P class"},
      {"missing texts, name up to the first dot", L"P1.Trojan.X", nullptr, L"zh-cn", 9,
       L"P describe zh", L"<absent>", L"P1"},
      {"missing texts, name without a dot", L"Pdot", L"de", L"de", 9, L"<absent>", L"<absent>",
       L"Pdot"},
      {"missing texts, no virus name", nullptr, L"de", L"de", 0, L"<absent>", L"<absent>",
       L"Virus"},
  };
  for (const Case& c : cases) {
    auto output = Classified(table, Report(2, c.virus_name).Get(), nullptr, c.language);
    // The fallback -100 is no id of this table, so a missing id cannot pass for class 0.
    EXPECT_EQ(GetBundleInt32(output.Get(), VirusClass::kVirusClassId, -100), c.id) << c.what;
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassLanguage), c.used) << c.what;
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassDescribe), c.describe) << c.what;
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassRisk), c.risk) << c.what;
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassName), c.class_name) << c.what;
  }

  // The current language follows SetLanguage; null is refused and changes nothing.
  EXPECT_EQ(table.SetLanguage(L"en-us"), 0);
  EXPECT_EQ(table.SetLanguage(nullptr), NRX_E_INVALIDARG);
  // No language is passed, so the answer shows the one now stored in the table. The change takes
  // effect without loading again.
  auto output = Classified(table, Report(2, L"W").Get());
  EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassLanguage), L"en-us");
  EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassRisk), L"Default risk");
}

// The language may come from SetLanguage before the load, from the load option, or from the
// built-in "zh-cn". A non-empty option wins, then a language set earlier, then "zh-cn"; with
// nothing set before, an empty option counts as none.
TEST_F(VirusClassTest, TheLoadSetsTheDefaultLanguageOnlyWhenAskedOrNoneIsSet) {
  const std::string table_text = Table(Class("0", "Default", ""));
  struct Case {
    const char* what;
    const wchar_t* before;  // SetLanguage before the load; null: none
    const wchar_t* option;  // "default_language"; null: absent
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, L"zh-cn"},
      {"the option", nullptr, L"en-us", L"en-us"},
      {"an empty option", nullptr, L"", L"zh-cn"},
      {"set before, no option", L"fr-fr", nullptr, L"fr-fr"},
      {"the option wins over one set before", L"fr-fr", L"en-us", L"en-us"},
  };
  for (const Case& c : cases) {
    CVirusClassMgr table;
    // Has to come before the load, since the row asks whether the load overwrites a language that
    // is already set.
    if (c.before != nullptr) table.SetLanguage(c.before);
    ASSERT_EQ(LoadText(table, table_text, c.option), 0) << c.what;
    auto output = Classified(table, Report(2, L"W").Get());
    // Compares the language named in the output and not a text, so the "fr-fr" row works although
    // no class is given texts in that language.
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassLanguage), c.expected) << c.what;
  }
}

// A mobile class "Android" and the sub-classes "Pay" and "Spy", in that order.
std::string MobileTable(const std::string& sub_classes) {
  // The mobilevirus element makes the class name "Android" a mobile prefix. "Plain" lacks it, so a
  // name such as "X/Spy.Gen" is classified like any other.
  const std::string android = Class("4", "Android", NameRule("begin", "Android"), "<mobilevirus/>");
  return Table(Class("0", "Default", "") + Class("3", "Plain", NameRule("begin", "X")) + android,
               sub_classes);
}
// Gives a risk and a class name in "en-us" only, and no description. The check with "zh-cn" at the
// end of the next test depends on that gap.
std::string SubClass(const std::string& id, const std::string& name) {
  return "<class defineid=\"" + id + "\" name=\"" + name + "\">" +
         Texts("risk", Lang("en-us", name + " risk")) +
         Texts("classname", Lang("en-us", name + " class")) + "</class>";
}
// "Pay" must stay first: a mobile name whose sub-name is not in the list takes the texts of the
// first sub-class, and the expected values below count on it.
const std::string kSubClasses = "<mobilevirusclasses>" + SubClass("41", "Pay") +
                                SubClass("42", "Spy") + "</mobilevirusclasses>";

// A mobile name is the name of a mobile class, a slash, and a sub-name that ends at the first dot.
// "Android/Spy.Gen" gives the sub-name "Spy", so risk and class name come from that sub-class,
// while the main name still comes from the class chosen by the rules.
TEST_F(VirusClassTest, MobileNamesTakeTheTextsOfTheirSubClass) {
  CVirusClassMgr table;
  ASSERT_EQ(LoadText(table, MobileTable(kSubClasses), L"en-us"), 0);
  struct Case {
    const wchar_t* virus_name;
    // With engine 1 no rule applies and the main name falls to "Default", yet the sub-class texts
    // are still used: they depend on the virus name alone, not on the class that was chosen.
    int32_t scanner_id;
    const wchar_t* main_name;
    const wchar_t* risk;
    const wchar_t* class_name;
  };
  const Case cases[] = {
      {L"Android/Spy.Gen", 2, L"Android", L"Spy risk", L"Spy class"},
      {L"Android/Pay", 2, L"Android", L"Pay risk", L"Pay class"},        // to the end without a dot
      {L"Android/Other.Gen", 2, L"Android", L"Pay risk", L"Pay class"},  // else the first
      {L"Android/spy.Gen", 2, L"Android", L"Pay risk", L"Pay class"},    // case-sensitive
      {L"Android/Spy.Gen", 1, L"Default", L"Spy risk", L"Spy class"},    // whatever the class
      {L"Android.Spy/x", 2, L"Android", L"Android risk", L"Android classname"},  // dot first
      // The rule ignores case, the mobile prefix does not.
      {L"android/Spy.Gen", 2, L"Android", L"Android risk", L"Android classname"},
      {L"X/Spy.Gen", 2, L"Plain", L"Plain risk", L"Plain classname"},  // X is not mobile
  };
  for (const Case& c : cases) {
    auto output = Classified(table, Report(c.scanner_id, c.virus_name).Get());
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusMainName), c.main_name) << c.virus_name;
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassRisk), c.risk) << c.virus_name;
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassName), c.class_name) << c.virus_name;
  }
  // A sub-class without texts in the language writes none, and no fallback name.
  auto output = Classified(table, Report(2, L"Android/Spy.Gen").Get(), nullptr, L"zh-cn");
  EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassRisk), L"<absent>");
  EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassName), L"<absent>");
  // Sub-classes replace only the risk and the class name. The description is still taken from the
  // matched class, which does have a "zh-cn" text.
  EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassDescribe), L"Android describe zh");
}

// Only the first slash separates prefix and sub-name, so "Android/a/b.c" gives "a/b". In
// "Android.x/Spy" the dot comes before the slash and the name is not mobile. An empty sub-name, as
// in "Android/.Gen", still counts as mobile.
TEST_F(VirusClassTest, SplitVirusNameFindsOnlyMobilePrefixesBeforeTheFirstDot) {
  CVirusClassMgr table;
  ASSERT_EQ(LoadText(table, MobileTable(kSubClasses)), 0);
  struct Case {
    const wchar_t* virus_name;
    bool mobile;
    const wchar_t* sub_name;
  };
  const Case cases[] = {
      {L"Android/Spy.Gen", true, L"Spy"},
      {L"Android/Spy", true, L"Spy"},
      {L"Android/.Gen", true, L""},
      {L"Android/a/b.c", true, L"a/b"},
      {L"Android.x/Spy", false, L""},
      {L"X/Spy.Gen", false, L""},
      {L"Andro/Spy.Gen", false, L""},
      {L"Android", false, L""},
      {L"", false, L""},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so each row starts with an empty string and cannot pass on the
    // sub-name of the row before it.
    std::wstring sub_name;
    EXPECT_EQ(table.SplitVirusName(c.virus_name, sub_name), c.mobile) << c.virus_name;
    EXPECT_EQ(sub_name, c.sub_name) << c.virus_name;
  }
}

// A missing sub-class list and an empty one act alike: the mobile mark of the class then has no
// effect and its own texts are used, "Android risk" where the full table gives "Spy risk".
TEST_F(VirusClassTest, WithoutSubClassesNoNameIsTreatedAsMobile) {
  for (const std::string& sub_classes : {std::string(), std::string("<mobilevirusclasses/>")}) {
    CVirusClassMgr table;
    ASSERT_EQ(LoadText(table, MobileTable(sub_classes), L"en-us"), 0) << sub_classes;
    auto output = Classified(table, Report(2, L"Android/Spy.Gen").Get());
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusMainName), L"Android");
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassRisk), L"Android risk") << sub_classes;
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassName), L"Android classname");
  }
}

// The first call passes valid bundles, so its -1 can only mean that no table is loaded. Null
// bundles get a different code, while a null language is accepted and means the current one.
TEST_F(VirusClassTest, ClassifyRefusesNullBundlesAndAnswersMinusOneUntilLoaded) {
  CVirusClassMgr table;
  auto report = Report(2, L"W");
  auto output = Bag({});
  EXPECT_FALSE(table.IsLoaded());
  EXPECT_EQ(table.Classify(report.Get(), output.Get(), nullptr), -1);
  ASSERT_EQ(LoadText(table, Table(Class("0", "Default", ""))), 0);
  EXPECT_TRUE(table.IsLoaded());
  EXPECT_EQ(table.Classify(nullptr, output.Get(), nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(table.Classify(report.Get(), nullptr, nullptr), NRX_E_INVALIDARG);
  // The same output bundle went through the call before the load and the call with a null report,
  // so a count of 0 shows that neither wrote to it.
  EXPECT_EQ(Count(output.Get()), 0);
  EXPECT_EQ(table.Classify(report.Get(), output.Get(), nullptr), 0);
}

// Many threads classify while another changes the language: every answer is whole, its
// texts in the language it names.
TEST_F(VirusClassTest, ConcurrentClassificationsSeeOneLanguageEach) {
  CVirusClassMgr table;
  ASSERT_EQ(LoadText(table,
                     Table(Class("0", "Default", "") + Class("5", "Worm", NameRule("begin", "W")))),
            0);
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::atomic<bool> done{false};
  // One slot per worker, written by that worker alone and read after the join, so the counts need
  // no lock.
  std::vector<int> mismatches(kThreads, 0);
  // Switches between the two languages without pause until the workers are finished, so that
  // changes fall in the middle of classifications.
  std::thread changer([&] {
    for (int round = 0; !done.load(); ++round) table.SetLanguage(round % 2 ? L"en-us" : L"zh-cn");
  });
  std::vector<std::thread> workers;
  for (int index = 0; index < kThreads; ++index) {
    workers.emplace_back([&, index] {
      for (int round = 0; round < kRounds; ++round) {
        // Each round has its own bundles, which leaves the table as the only object the threads
        // share through Classify.
        _nrx_smart_ptr_t<IASBundle> report = Report(2, L"Worm.A");
        _nrx_smart_ptr_t<IASBundle> output = MakeASBundle();
        if (!report || !output || table.Classify(report.Get(), output.Get(), nullptr) != 0) {
          ++mismatches[index];
          continue;
        }
        // The worker cannot know which language is current, so it reads the one named in the
        // answer and checks the risk text against it. "en-us" together with "Worm risk zh" would
        // be a mixed answer and is counted.
        const std::wstring language = Text(output.Get(), VirusClass::kVirusClassLanguage);
        const std::wstring risk = Text(output.Get(), VirusClass::kVirusClassRisk);
        if (risk != (language == L"en-us" ? L"Worm risk" : L"Worm risk zh")) ++mismatches[index];
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  // Set after the workers have ended, so the language keeps changing during all their rounds, and
  // before the join below, which would otherwise wait forever.
  done = true;
  changer.join();
  for (int index = 0; index < kThreads; ++index) EXPECT_EQ(mismatches[index], 0) << index;
}

}  // namespace
