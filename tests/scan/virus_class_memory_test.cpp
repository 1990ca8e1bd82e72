// Running out of memory while the virus-class table loads or classifies: no exception
// leaves the table, a failed load leaves it empty, and the next load succeeds. Its own
// executable, since it replaces the global operator new.
#include <gtest/gtest.h>

#include <string>

#include "failing_operator_new.h"
#include "virus_class_test_fixture.h"

namespace {

using namespace testing_support;  // the table builders and the fixture
using VirusClass::CVirusClassMgr;

const std::string kTable =
    Table(Class("0", "Default", "") + Class("5", "Worm", NameRule("begin", "W")) +
              Class("4", "Android", NameRule("begin", "Android/"), "<mobilevirus/>"),
          "<mobilevirusclasses><class defineid=\"1\" name=\"Spy\">" +
              Texts("risk", Lang("en-us", "spy risk")) + Texts("classname", Lang("en-us", "spy")) +
              "</class></mobilevirusclasses>");

class VirusClassMemoryTest : public VirusClassTest {
 protected:
  // The whole table, with its mobile part, is there.
  static void ExpectWholeTable(const CVirusClassMgr& table, long n) {
    EXPECT_EQ(MainName(table, Report(2, L"Worm").Get()), L"Worm") << n;
    EXPECT_EQ(MainName(table, Report(1, L"Worm").Get()), L"Default") << n;
    auto output = Classified(table, Report(2, L"Android/Spy").Get());
    EXPECT_EQ(Text(output.Get(), VirusClass::kVirusClassRisk), L"spy risk") << n;
  }
};

TEST_F(VirusClassMemoryTest, RunningOutOfMemoryNeverEscapesALoadAndTheNextLoadSucceeds) {
  dir_.Write("table.xml", kTable);
  auto options = Options(dir_.path() + "table.xml", L"en-us");
  bool saw_out_of_memory = false;
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 100000) << "the load never completed";
    CVirusClassMgr table;
    FailAllocation(n);
    HRESULT code = 1;
    try {
      code = table.Load(options.Get());
    } catch (...) {
      FailAllocation(0);
      FAIL() << "an exception left Load at allocation " << n;
    }
    const bool failed = AllocationFailed();
    FailAllocation(0);
    saw_out_of_memory |= code == NRX_E_OUTOFMEMORY;
    if (!failed) {
      ASSERT_EQ(code, 0);
      ExpectWholeTable(table, n);
      break;
    }
    if (code == 0) {
      // A load that succeeds despite the failure holds the whole table.
      ExpectWholeTable(table, n);
      continue;
    }
    // Or a required part is missing.
    EXPECT_TRUE(code == NRX_E_OUTOFMEMORY || code == NRX_E_INVALIDARG || code == -1)
        << n << ": " << code;
    EXPECT_FALSE(table.IsLoaded()) << n;
    ASSERT_EQ(table.Load(options.Get()), 0) << n;
    ExpectWholeTable(table, n);
  }
  EXPECT_TRUE(saw_out_of_memory);
}

TEST_F(VirusClassMemoryTest, RunningOutOfMemoryNeverEscapesAClassification) {
  CVirusClassMgr table;
  ASSERT_EQ(LoadText(table, kTable, L"en-us"), 0);
  auto report = Report(2, L"Android/Spy.Gen");
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 100000) << "the classification never completed";
    auto output = Bag({});
    FailAllocation(n);
    HRESULT code = 1;
    try {
      code = table.Classify(report.Get(), output.Get(), nullptr);
    } catch (...) {
      FailAllocation(0);
      FAIL() << "an exception left Classify at allocation " << n;
    }
    const bool failed = AllocationFailed();
    FailAllocation(0);
    EXPECT_TRUE(code == 0 || code == -1) << n << ": " << code;
    if (!failed) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(Text(output.Get(), VirusClass::kVirusMainName), L"Android");
      break;
    }
  }
}

}  // namespace
