// Bag readers with defaults and the common helpers.
#include "base/bags/common_helpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/bags/bundle_accessors.h"
#include "base/bags/common_bundle.h"
#include "fake_scan_item.h"
#include "pool_fixture.h"

namespace {

// One key for each kind of value lets the tests ask for a key that exists but holds another type,
// a different case from an absent key.
class BundleAccessorsTest : public testing_support::PoolFixture {
 protected:
  void SetUp() override {
    PoolFixture::SetUp();
    bag = MakeASBundle();
    ASSERT_NE(bag, nullptr);
    bag->SetInt32("int", 7);
    bag->SetInt64("int64", 1LL << 40);
    bag->SetString("narrow", "text");
    bag->SetWString("wide", L"wide text");
    bag->SetWString("empty", L"");
  }
  // The bag is released before the base tear-down checks the pool, since the member itself is
  // destroyed only later.
  void TearDown() override {
    bag.Release();
    PoolFixture::TearDown();
  }
  _nrx_smart_ptr_t<IASBundle> bag;
};

// The readers do not convert between integer widths: 1 << 40 read as an int gives the default -5,
// not its low 32 bits, which would be 0. A null bag and an empty key give the default as well.
TEST_F(BundleAccessorsTest, IntegersFallBackForAbsentKeysAndOtherTypes) {
  EXPECT_EQ(GetBundleInt(bag, "int", -5), 7);
  EXPECT_EQ(GetBundleInt32(bag, "int", -5), 7);
  EXPECT_EQ(GetBundleInt(bag, "absent", -5), -5);
  EXPECT_EQ(GetBundleInt(bag, "int64", -5), -5);
  EXPECT_EQ(GetBundleInt(bag, "", -5), -5);
  EXPECT_EQ(GetBundleInt(nullptr, "int", -5), -5);
  EXPECT_EQ(GetBundleInt64(bag, "int64", -1), 1LL << 40);
  EXPECT_EQ(GetBundleInt64(bag, "absent", -1), -1LL);
}

// A narrow text is not converted and counts as absent, and a null default becomes an empty text.
// ReadBundleWString lets a caller tell absent from empty: it returns false and leaves the output
// alone for the first, and returns true with an empty text for the second.
TEST_F(BundleAccessorsTest, WideTextsFallBackButKeepStoredEmptyTexts) {
  EXPECT_EQ(GetBundleWString(bag, "wide", L"fallback"), L"wide text");
  EXPECT_EQ(GetBundleWString(bag, "absent", nullptr), L"");
  EXPECT_EQ(GetBundleWString(bag, "narrow", L"fallback"), L"fallback");
  EXPECT_EQ(GetBundleWString(bag, "empty", L"fallback"), L"");
  std::wstring out = L"untouched";
  EXPECT_FALSE(ReadBundleWString(bag, "narrow", out));
  EXPECT_EQ(out, L"untouched");
  EXPECT_TRUE(ReadBundleWString(bag, "empty", out));
  EXPECT_EQ(out, L"");
}

// A text that is there must not read as absent where the pool is short.
TEST_F(BundleAccessorsTest, ReadingNeedsNoPoolBlock) {
  // Set only now, after the set-up has stored its entries, so the first pool block asked for by
  // the read itself would be refused.
  FailAt(1);
  std::wstring out = L"untouched";
  EXPECT_TRUE(ReadBundleWString(bag, "wide", out));
  EXPECT_EQ(out, L"wide text");
}

TEST_F(BundleAccessorsTest, ScanItemPathComesFromItsBasicInformation) {
  // The item reads this same bag, which is why the later change of the path shows through it
  // without building a new item.
  bag->SetWString("file_path", L"/data/\u4e2d.bin");
  testing_support::CFakeScanItem item(nullptr, bag);
  EXPECT_EQ(GetScanItemFilePath(&item), L"/data/\u4e2d.bin");
  EXPECT_EQ(GetScanItemFilePathUtf8(&item), "/data/\xE4\xB8\xAD.bin");
  // A name that is not UTF-8 gives back its own bytes.
  bag->SetWString("file_path", L"/data/caf\xDCE9.com");
  // The byte E9 is carried in the wide text as 0xDC00 + 0xE9 = 0xDCE9, and the conversion turns it
  // back into the single byte.
  EXPECT_EQ(GetScanItemFilePathUtf8(&item), "/data/caf\xE9.com");
  testing_support::CFakeScanItem bare;
  EXPECT_EQ(GetScanItemFilePath(&bare), L"");
}

// The parser takes the id without braces and in capitals, while the formatter writes braces and
// small letters, so a round trip does not return the same text.
TEST_F(BundleAccessorsTest, GuidTextsParseThroughTheBaseLibrary) {
  IID id{};
  ASSERT_TRUE(WStringToGuid(L"68F7E655-0361-40B6-8846-F140043AA417", &id));
  EXPECT_EQ(GuidToString(id), "{68f7e655-0361-40b6-8846-f140043aa417}");
  EXPECT_FALSE(WStringToGuid(L"not an id", &id));
}

// Digits are read up to the first other character. Empty text gives 0, but null gives -1.
TEST(CommonHelpersTest, WcsToLongReadsLeadingDigits) {
  EXPECT_EQ(WcsToLong(L"42abc"), 42);
  EXPECT_EQ(WcsToLong(L""), 0);
  EXPECT_EQ(WcsToLong(nullptr), -1);
}

// "a,b,a,,c," has six pieces, two of them empty because of the double and the trailing separator,
// and the set keeps four. An empty text has no pieces at all, while a lone separator yields two
// empty ones that fall together.
TEST(CommonHelpersTest, SplitToSetKeepsDistinctPiecesAndEmptyOnes) {
  EXPECT_EQ(SplitToSet(L"a,b,a,,c,", L','), (std::set<std::wstring>{L"", L"a", L"b", L"c"}));
  EXPECT_TRUE(SplitToSet(L"", L',').empty());
  EXPECT_EQ(SplitToSet(L",", L','), (std::set<std::wstring>{L""}));
}

// The text is edited in place as well as returned. An empty pattern matches at the front, so "xyz"
// gains the new text there, yet an empty text stays empty.
TEST(CommonHelpersTest, ReplaceFirstChangesTheCallersTextOnce) {
  std::string text = "a-b-c";
  EXPECT_EQ(ReplaceFirst(text, "-", "+"), "a+b-c");
  EXPECT_EQ(text, "a+b-c");
  std::string empty;
  EXPECT_EQ(ReplaceFirst(empty, "", "x"), "");
  std::wstring wide = L"xyz";
  EXPECT_EQ(ReplaceFirst(wide, L"", L">"), L">xyz");
}

// Zones given as TZ rules need no time-zone data. The last one keeps daylight saving
// all year, so "now" is always in summer time: the offset is still the standard one.
TEST(CommonHelpersTest, TimesFormatAndParseInTheLocalZone) {
  struct ZoneCase {
    const char* tz;
    int32_t offset;           // east of UTC, seconds
    const char* epoch;        // FormatTimeString(0)
    time_t second_day_start;  // ParseTimeString("1970-01-02T00:00:00"), as standard time
  };
  // TZ rules count hours west of UTC, so "XYZ-8" lies 8 hours east and its second day starts at
  // 86400 - 28800 = 57600. The last zone prints the epoch at 09:00, in summer time, but parses
  // with the standard offset and so gives 57600 too.
  const ZoneCase cases[] = {
      {"UTC", 0, "1970-01-01 00:00:00", 86400},
      {"XYZ-8", 8 * 3600, "1970-01-01 08:00:00", 86400 - 8 * 3600},
      {"ABC+5", -5 * 3600, "1969-12-31 19:00:00", 86400 + 5 * 3600},
      {"XYZ-8ABC-9,J1/0,J365/25", 8 * 3600, "1970-01-01 09:00:00", 86400 - 8 * 3600},
  };
  const char* saved = getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer serves
  // only to tell a variable that was unset from one that was set.
  const std::string saved_tz = saved != nullptr ? saved : "";
  for (const ZoneCase& c : cases) {
    setenv("TZ", c.tz, 1);
    // Makes the C library take up the new TZ value before any of the helpers run.
    tzset();
    EXPECT_EQ(GetUtcOffsetSeconds(), c.offset) << c.tz;
    EXPECT_EQ(FormatTimeString(0), c.epoch) << c.tz;
    EXPECT_EQ(ParseTimeString("1970-01-02T00:00:00"), c.second_day_start) << c.tz;
    tm expected{};
    // A text that does not parse gives the time of an all-zero tm. Day 0 of January 1900
    // normalises to 31 December 1899, local time, so the expected value depends on the zone and is
    // worked out in each pass.
    expected.tm_mday = 0;
    EXPECT_EQ(ParseTimeString("no date"), mktime(&expected)) << c.tz;
  }
  // The zone belongs to the whole process, so it is put back, or removed if there was none, for
  // the tests that follow.
  if (saved != nullptr) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
