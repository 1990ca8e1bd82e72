// Minimum and maximum, bounded and size-checked copies, ASCII case mapping.
#include "hullapi/Impl/string_bounded.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// Pins down the edges of the bounded string helpers: which bits a minimum or maximum compares,
// where a copy stops, and which characters a case mapping changes. The copy tests fill the
// destination with '#' first, so that both missing and surplus writes show. The count-bounded
// copies may leave the destination without a terminator, while the size-checked ones either copy
// the whole text with its terminator or refuse. The case mappings work in place and return the
// pointer they were given.
TEST(MinMax, signed_and_unsigned_forms_order_the_same_bits_differently) {
  EXPECT_EQ(MinI32(-1, 1), -1);
  EXPECT_EQ(MaxI32(-1, 1), 1);
  EXPECT_EQ(MinU32(0xFFFFFFFFu, 1u), 1u);
  EXPECT_EQ(MaxU32(0xFFFFFFFFu, 1u), 0xFFFFFFFFu);
}

TEST(MinMax, both_64_bit_overloads_keep_values_above_32_bits) {
  // unsigned long and unsigned long long are distinct types even where both have 64 bits, so each
  // overload must return its own type.
  static_assert(std::is_same_v<decltype(MinU64(1ul, 2ul)), unsigned long>);
  static_assert(std::is_same_v<decltype(MinU64(1ull, 2ull)), unsigned long long>);
  // Cut to 32 bits, these operands would be 0 and 1, and the result would be 0.
  EXPECT_EQ(MinU64(0x100000000ul, 0x100000001ul), 0x100000000ul);
  EXPECT_EQ(MaxU64(0x100000000ul, 1ul), 0x100000000ul);
  EXPECT_EQ(MinU64(ULLONG_MAX, 0x100000000ull), 0x100000000ull);
  EXPECT_EQ(MaxU64(ULLONG_MAX, 0x100000000ull), ULLONG_MAX);
}

struct BoundedCopyCase {
  size_t count;
  std::string expected;  // the whole 5-byte destination, pre-filled with '#'
};

// With count 2, "ab" fills the count and no terminator is written, so a caller needing one must
// add it. With count 3 the terminator still fits.
TEST(BoundedCopy, stops_after_the_terminator_or_after_count_characters) {
  const BoundedCopyCase cases[] = {
      {0, "#####"},
      {2, std::string("ab###")},
      {3, std::string("ab\0##", 5)},
      {5, std::string("ab\0##", 5)},  // no zero fill after the terminator
  };
  for (const BoundedCopyCase& c : cases) {
    char destination[5];
    std::memset(destination, '#', sizeof destination);
    EXPECT_EQ(SafeStrNCpy(destination, c.count, "ab"), destination);
    EXPECT_EQ(std::string(destination, sizeof destination), c.expected) << "count " << c.count;
  }
}

TEST(BoundedCopy, wide_form_counts_wide_characters) {
  wchar_t destination[4] = {L'#', L'#', L'#', L'#'};
  // Where wchar_t has 32 bits, U+1F600 is one element, so a count of 2 covers it and the 'b' but
  // no terminator.
  EXPECT_EQ(SafeWcsNCpy(destination, 2, L"\U0001F600b"), destination);
  EXPECT_EQ(std::wstring(destination, 4), L"\U0001F600b##");
  SafeWcsNCpy(destination, 4, L"x");
  EXPECT_EQ(std::wstring(destination, 4), std::wstring(L"x\0##", 4));
}

struct SizeCheckedCase {
  bool nullDestination;
  size_t size;
  const char* source;
  int expected;
};

// The size includes the terminator: "ab" needs 3, and size 2 is refused with 1.
TEST(SizeCheckedCopy, refuses_without_touching_the_destination) {
  const SizeCheckedCase cases[] = {
      {false, 3, "ab", 0}, {false, 8, "ab", 0},    {false, 2, "ab", 1},
      {false, 0, "ab", 1}, {false, 3, nullptr, 1}, {true, 3, "ab", 1},
  };
  for (const SizeCheckedCase& c : cases) {
    char buffer[8] = "#######";
    char* destination = c.nullDestination ? nullptr : buffer;
    EXPECT_EQ(SafeStrCpy(destination, c.size, c.source), c.expected) << "size " << c.size;
    // The expected code also decides the contents: after a refusal all seven '#' must still be
    // there, with no shortened copy.
    EXPECT_STREQ(buffer, c.expected == 0 ? "ab" : "#######") << "size " << c.size;
  }
}

TEST(SizeCheckedCopy, wide_size_is_in_wide_characters) {
  wchar_t destination[3] = {L'#', L'#', L'#'};
  EXPECT_EQ(SafeWcsCpy(destination, 2, L"ab"), 1);
  EXPECT_EQ(std::wstring(destination, 3), L"###");
  EXPECT_EQ(SafeWcsCpy(destination, 3, L"ab"), 0);
  EXPECT_STREQ(destination, L"ab");
  EXPECT_EQ(SafeWcsCpy(nullptr, 3, L"ab"), 1);
  EXPECT_EQ(SafeWcsCpy(destination, 3, nullptr), 1);
}

TEST(CaseMapping, folds_ascii_letters_only) {
  // The neighbours of both letter ranges and the UTF-8 bytes of a capital E acute stay.
  char text[] = "@AZ[`az{\xC3\x89";
  // A negative count means up to the terminator; -1 and -5 behave alike.
  EXPECT_EQ(SafeStrLwr(text, -1), text);
  EXPECT_STREQ(text, "@az[`az{\xC3\x89");
  EXPECT_EQ(SafeStrUpr(text, -1), text);
  EXPECT_STREQ(text, "@AZ[`AZ{\xC3\x89");

  wchar_t wide[] = L"\u00E4Bc\U0001F600q";
  EXPECT_EQ(SafeWcsUpr(wide, -5), wide);
  EXPECT_STREQ(wide, L"\u00E4BC\U0001F600Q");
  EXPECT_EQ(SafeWcsLwr(wide, -1), wide);
  EXPECT_STREQ(wide, L"\u00E4bc\U0001F600q");
}

TEST(CaseMapping, positive_count_bounds_the_walk_and_zero_changes_nothing) {
  char text[] = "abc";
  // Only the first two of three letters are mapped, so the 'c' stays small.
  SafeStrUpr(text, 2);
  EXPECT_STREQ(text, "ABc");
  SafeStrLwr(text, 0);
  EXPECT_STREQ(text, "ABc");
  SafeStrLwr(text, 100);  // ends at the terminator
  EXPECT_STREQ(text, "abc");

  wchar_t wide[] = L"ABC";
  SafeWcsLwr(wide, 1);
  EXPECT_STREQ(wide, L"aBC");
  SafeWcsUpr(wide, 0);
  EXPECT_STREQ(wide, L"aBC");
}

}  // namespace
