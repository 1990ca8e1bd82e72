// Lengths, compares, case-insensitive search, the tokenizer and the integer reader.
#include "hullapi/Impl/string_compare.h"

#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <stdexcept>
#include <string>

namespace {

// Compares each helper with fixed tables, and the case-insensitive compare and integer reader also
// with their standard library counterparts. Case folding covers ASCII letters alone throughout, so
// accented and Greek letters must differ from their other case. The compares do not share one kind
// of result: some give exactly -1, 0 or 1, and the narrow one gives a character difference. The
// tokenizer is the only helper here with state between calls, held in the caller's save pointer.
// This function reduces a result to its sign for compares whose magnitude is not fixed.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(Lengths, null_is_zero_and_empty_is_recognised) {
  EXPECT_EQ(SafeStrLen(nullptr), 0u);
  // Narrow length counts bytes: two for the accented letter and one for 'z'.
  EXPECT_EQ(SafeStrLen("\xC3\xA9z"), 3u);
  EXPECT_EQ(SafeWcsLen(nullptr), 0u);
  EXPECT_EQ(SafeWcsLen(L"\U0001F600z"), 2u);
  EXPECT_TRUE(IsNullOrEmptyW(nullptr));
  EXPECT_TRUE(IsNullOrEmptyW(L""));
  EXPECT_FALSE(IsNullOrEmptyW(L"a"));
  EXPECT_EQ(Utf16Len(u""), 0u);
  // A surrogate pair counts as two units, so 'a' and the pair give 3.
  EXPECT_EQ(Utf16Len(u"a\xD83D\xDE00"), 3u);
}

struct Utf16WcsCase {
  const char16_t* utf16;
  const wchar_t* wide;
  int expected;
};

// Only the comparison of values is cut to 16 bits; the end of the wide text is judged on the full
// element. U+10000 has low bits 0, so it is less than unit 1, yet it does not count as a
// terminator.
TEST(Utf16WcsCmp, compares_wide_characters_by_their_low_16_bits) {
  const Utf16WcsCase cases[] = {
      {u"", L"", 0},
      {u"abc", L"abc", 0},
      {u"ab", L"abc", -1},  // proper prefix
      {u"abc", L"ab", 1},
      {u"abd", L"abc", 1},
      {u"\x8000", L"\x7FFF", 1},  // units compare unsigned
      {u"\xFFFF", L"a", 1},
      {u"a\x0041", L"a\U00010041", 0},  // only the low 16 bits count
      {u"a", L"a\U00010000", -1},       // wide text goes on past the UTF-16 end
      {u"a\x0001", L"a\U00010000", 1},
  };
  for (const Utf16WcsCase& c : cases) {
    EXPECT_EQ(Utf16WcsCmp(c.utf16, c.wide), c.expected) << std::wstring(c.wide);
  }
}

struct NarrowCompareCase {
  const char* first;
  const char* second;
  size_t count;
  int expected;
};

// The exact value is checked, not just the sign. "ab" against "abc" ends in 0 - 'c' = -99, and "["
// against "A" gives 91 - 97 = -6, where folding upwards would give 26. A null argument also
// answers 0, so 0 alone does not prove that two texts are equal.
TEST(SafeStrNICmp, answers_the_folded_difference_as_signed_bytes) {
  const NarrowCompareCase cases[] = {
      {"ABC", "abd", 3, -1},
      {"ABC", "abd", 2, 0},
      {"abc", "ABC", 10, 0},  // ends at the common terminator
      {"ab", "abc", 5, -'c'},
      {"[", "A", 1, '[' - 'a'},          // capitals fold down, not up
      {"\xE4", "a", 1, -28 - 'a'},       // 0xE4 counts as -28
      {"\xC3\x89", "\xC3\xA9", 2, -32},  // non-ASCII bytes never fold
      {nullptr, "a", 1, 0},
      {"a", nullptr, 1, 0},
      {"a", "b", 0, 0},
  };
  for (const NarrowCompareCase& c : cases) {
    EXPECT_EQ(SafeStrNICmp(c.first, c.second, c.count), c.expected)
        << (c.first ? c.first : "null") << " / " << (c.second ? c.second : "null");
  }
}

// The texts are std::wstring so that a row can hold a single element built from a number, such as
// 0x80000000.
struct WideCompareCase {
  std::wstring first;
  std::wstring second;
  size_t count;
  int expected;
};

TEST(SafeWcsNICmp, answers_one_minus_one_or_zero) {
  const WideCompareCase cases[] = {
      {L"B", L"a", 1, 1},
      {L"abc", L"ABD", 3, -1},
      {L"abc", L"ABD", 2, 0},
      {L"Same", L"sAME", 50, 0},
      {L"ab", L"abc", 5, -1},
      {L"\u00C4", L"\u00E4", 1, -1},                        // no folding beyond ASCII
      {std::wstring(1, wchar_t(0x80000000)), L"a", 1, -1},  // signed comparison
  };
  for (const WideCompareCase& c : cases) {
    EXPECT_EQ(SafeWcsNICmp(c.first.c_str(), c.second.c_str(), c.count), c.expected)
        << c.first << " / " << c.second;
  }
  // Two null pointers are accepted here together with a count of 0.
  EXPECT_EQ(SafeWcsNICmp(nullptr, nullptr, 0), 0);
}

TEST(WcsICmp, orders_ascii_text_as_wcscasecmp_does) {
  // The process runs in the "C" locale here, where wcscasecmp folds ASCII only.
  const wchar_t* const pairs[][2] = {
      {L"equal", L"EQUAL"}, {L"Begin", L"bEGIN"}, {L"abc", L"ABD"}, {L"b", L"A"}, {L"_", L"A"},
      {L"ab", L"abc"},      {L"abc", L"ab"},      {L"", L""},       {L"", L"x"},  {L"Z", L"["},
  };
  // The standard function promises only a sign, so only signs are compared. "Z" against "[" shows
  // the folding direction: 'z' is 122 and above '[' at 91, while 'Z' is 90 and below it.
  for (const auto& pair : pairs) {
    EXPECT_EQ(Sign(WcsICmp(pair[0], pair[1])), Sign(wcscasecmp(pair[0], pair[1])))
        << pair[0] << " / " << pair[1];
  }
}

TEST(WcsICmp, leaves_non_ascii_letters_unfolded) {
  EXPECT_NE(WcsICmp(L"\u00C4", L"\u00E4"), 0);
  EXPECT_NE(WcsICmp(L"\u0394", L"\u03B4"), 0);
}

// The result points into the haystack itself. "aab" occurs at 2 and at 6, and the earlier one is
// returned; an empty needle matches at the start.
TEST(SafeStrIStr, finds_the_first_match_ignoring_ascii_case) {
  const char* haystack = "xxAAB-aab";
  EXPECT_EQ(SafeStrIStr(haystack, "aab"), haystack + 2);   // after a partial match at 1
  EXPECT_EQ(SafeStrIStr(haystack, "-AAB"), haystack + 5);  // at the very end
  EXPECT_EQ(SafeStrIStr(haystack, ""), haystack);
  EXPECT_EQ(SafeStrIStr(haystack, "xxaab-aabb"), nullptr);  // longer than the haystack
  EXPECT_EQ(SafeStrIStr("", "a"), nullptr);
  const char* utf8 = "caf\xC3\x89";
  EXPECT_EQ(SafeStrIStr(utf8, "\xC3\xA9"), nullptr);
  EXPECT_EQ(SafeStrIStr(utf8, "F\xC3\x89"), utf8 + 2);
}

TEST(SafeWcsIStr, finds_the_first_match_ignoring_ascii_case) {
  const wchar_t* haystack = L"Hello WORLD \u00C9";
  EXPECT_EQ(SafeWcsIStr(haystack, L"world"), haystack + 6);
  // The match starts at the 'D' at index 10 and runs to the end; the accented capital matches
  // because it is identical, not because it was folded.
  EXPECT_EQ(SafeWcsIStr(haystack, L"d \u00C9"), haystack + 10);
  EXPECT_EQ(SafeWcsIStr(haystack, L"\u00E9"), nullptr);
  EXPECT_EQ(SafeWcsIStr(haystack, L""), haystack);
  EXPECT_EQ(SafeWcsIStr(L"", L"a"), nullptr);
}

// The text is changed in place: the delimiter at index 3 becomes the terminator of "a", and the
// save pointer moves to 4, just past it.
TEST(SafeWcsTok, skips_runs_of_delimiters_and_clears_the_save_pointer_at_the_end) {
  wchar_t text[] = L",,a,,b,";
  wchar_t* save = nullptr;
  EXPECT_STREQ(SafeWcsTok(text, L",", &save), L"a");
  EXPECT_EQ(save, text + 4);
  EXPECT_STREQ(SafeWcsTok(nullptr, L",", &save), L"b");
  // "b" was ended by a delimiter, so the save pointer stands on the text's terminator at 7 rather
  // than being null; the next call finds nothing and clears it.
  EXPECT_EQ(save, text + 7);
  EXPECT_EQ(SafeWcsTok(nullptr, L",", &save), nullptr);
  EXPECT_EQ(save, nullptr);
  // With both the text and the save pointer null, the call keeps answering null.
  EXPECT_EQ(SafeWcsTok(nullptr, L",", &save), nullptr);
}

// No delimiter follows the token, so the save pointer becomes null in the same call that returns
// it. A loop must use the returned token before looking at the save pointer.
TEST(SafeWcsTok, token_ending_at_the_terminator_clears_the_save_pointer) {
  wchar_t text[] = L",a";
  wchar_t* save = text;
  EXPECT_STREQ(SafeWcsTok(text, L",", &save), L"a");
  EXPECT_EQ(save, nullptr);

  wchar_t delimitersOnly[] = L",;,";
  save = delimitersOnly;
  EXPECT_EQ(SafeWcsTok(delimitersOnly, L",;", &save), nullptr);
  EXPECT_EQ(save, nullptr);
}

TEST(SafeWcsTok, delimiter_set_may_change_between_calls) {
  wchar_t text[] = L"a;b,c;d";
  wchar_t* save = nullptr;
  EXPECT_STREQ(SafeWcsTok(text, L";", &save), L"a");
  EXPECT_STREQ(SafeWcsTok(nullptr, L",", &save), L"b");
  // Only ',' delimits in this call, so the ';' remains inside the last token.
  EXPECT_STREQ(SafeWcsTok(nullptr, L",", &save), L"c;d");
  EXPECT_EQ(save, nullptr);
}

struct IntCase {
  const wchar_t* text;
  int expected;
};

// Reading is decimal and stops at the first character that is no digit: "12x" gives 12 and "0x1A"
// gives 0.
TEST(WcsToInt, reads_what_std_stoi_reads) {
  const IntCase cases[] = {
      {L"42", 42},
      {L"  -17", -17},
      {L"+8", 8},
      {L"12x", 12},
      {L"\t\n\v\f\r 7", 7},
      {L"007", 7},
      {L"0x1A", 0},
      {L"-0", 0},
      {L"2147483647", INT_MAX},
      {L"-2147483648", INT_MIN},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(WcsToInt(c.text), c.expected) << c.text;
    EXPECT_EQ(std::stoi(std::wstring(c.text)), c.expected) << c.text;
  }
}

// Both kinds of std::stoi exception become the same empty answer, so a caller cannot tell a
// missing number from one out of range.
TEST(WcsToInt, answers_nullopt_where_std_stoi_would_throw) {
  const wchar_t* const noNumber[] = {L"", L" ", L"abc", L"-", L"+", L"- 1", L"+-1", L"x12"};
  for (const wchar_t* text : noNumber) {
    EXPECT_EQ(WcsToInt(text), std::nullopt) << text;
    EXPECT_THROW(std::stoi(std::wstring(text)), std::invalid_argument) << text;
  }
  // The last text has leading zeros that do not count towards its size; its value is -3000000000,
  // below INT_MIN.
  const wchar_t* const outOfRange[] = {L"2147483648", L"-2147483649", L"99999999999999999999999999",
                                       L"-000000000003000000000"};
  for (const wchar_t* text : outOfRange) {
    EXPECT_EQ(WcsToInt(text), std::nullopt) << text;
    EXPECT_THROW(std::stoi(std::wstring(text)), std::out_of_range) << text;
  }
  // Null is tested apart from the tables because std::wstring cannot be built from it.
  EXPECT_EQ(WcsToInt(nullptr), std::nullopt);
}

}  // namespace
