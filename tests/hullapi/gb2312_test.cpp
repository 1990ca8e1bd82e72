// UTF-8 and GB2312 conversion through iconv: buffer forms and string forms.
#include "hullapi/Impl/gb2312.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "中文" in both encodings.
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kChineseGb2312 = "\xD6\xD0\xCE\xC4";
// The euro sign, which GB2312 lacks.
const std::string kEuroUtf8 = "\xE2\x82\xAC";

TEST(IconvConvert, converts_and_terminates_right_after_the_bytes) {
  char out[16];
  // The fill makes a write beyond the terminator show up in the comparison below.
  std::fill(std::begin(out), std::end(out), '#');
  ASSERT_EQ(Utf8ToGb2312(kChineseUtf8.data(), kChineseUtf8.size(), out, sizeof out - 1), 4);
  // Six bytes are compared: the 4 converted ones, the terminator and one untouched '#'. The
  // returned 4 therefore leaves the terminator out.
  EXPECT_EQ(std::string(out, 6), kChineseGb2312 + std::string("\0#", 2));

  ASSERT_EQ(Gb2312ToUtf8(kChineseGb2312.data(), kChineseGb2312.size(), out, sizeof out - 1), 6);
  EXPECT_EQ(std::string(out), kChineseUtf8);
}

// The capacity argument does not include the terminator, so a caller's buffer must be one byte
// larger than the capacity it passes: 4 here for a 5-byte array.
TEST(IconvConvert, output_may_fill_the_capacity_with_the_terminator_after_it) {
  char out[5];
  ASSERT_EQ(Utf8ToGb2312(kChineseUtf8.data(), kChineseUtf8.size(), out, 4), 4);
  EXPECT_EQ(std::string(out, 5), kChineseGb2312 + std::string(1, '\0'));
  // Three bytes would hold the first 2-byte character but not the second; the answer is -1, not a
  // partial count.
  EXPECT_EQ(Utf8ToGb2312(kChineseUtf8.data(), kChineseUtf8.size(), out, 3), -1);
}

TEST(IconvConvert, refuses_null_or_zero_arguments_and_unknown_code_names) {
  char out[8] = "";
  const char* in = "abc";
  // This call succeeds, so each -1 below comes from the single argument that differs from it.
  EXPECT_EQ(IconvConvert("UTF-8", "GB2312", in, 3, out, 7), 3);
  EXPECT_EQ(IconvConvert(nullptr, "GB2312", in, 3, out, 7), -1);
  EXPECT_EQ(IconvConvert("UTF-8", nullptr, in, 3, out, 7), -1);
  EXPECT_EQ(IconvConvert("UTF-8", "GB2312", nullptr, 3, out, 7), -1);
  EXPECT_EQ(IconvConvert("UTF-8", "GB2312", in, 0, out, 7), -1);
  EXPECT_EQ(IconvConvert("UTF-8", "GB2312", in, 3, nullptr, 7), -1);
  EXPECT_EQ(IconvConvert("UTF-8", "GB2312", in, 3, out, 0), -1);
  EXPECT_EQ(IconvConvert("UTF-8", "NO-SUCH-CODE-SET", in, 3, out, 7), -1);
}

TEST(IconvConvert, fails_on_invalid_incomplete_or_unmappable_input) {
  char out[16];
  EXPECT_EQ(Gb2312ToUtf8("\xFF\xFF", 2, out, 15), -1);
  EXPECT_EQ(Gb2312ToUtf8("a\xD6", 2, out, 15), -1);  // lead byte without its trail
  EXPECT_EQ(Utf8ToGb2312(kEuroUtf8.data(), kEuroUtf8.size(), out, 15), -1);
  // 0xC3 announces a 2-byte UTF-8 character whose second byte is absent.
  EXPECT_EQ(Utf8ToGb2312("\xC3", 1, out, 15), -1);
}

TEST(Utf8ToGb2312String, converts_or_hands_back_the_input) {
  std::string result;
  Utf8ToGb2312String(result, kChineseUtf8.c_str(), int32_t(kChineseUtf8.size()));
  EXPECT_EQ(result, kChineseGb2312);

  // One unmappable character is enough to bring the whole input back in UTF-8; the convertible
  // parts around the euro sign are not converted on their own.
  const std::string mixed = "a" + kEuroUtf8 + kChineseUtf8;
  Utf8ToGb2312String(result, mixed.c_str(), int32_t(mixed.size()));
  EXPECT_EQ(result, mixed);
}

TEST(Utf8ToGb2312String, takes_only_length_bytes) {
  std::string result;
  // Three bytes are exactly the first character in UTF-8, which becomes 2 bytes in GB2312.
  Utf8ToGb2312String(result, kChineseUtf8.c_str(), 3);
  EXPECT_EQ(result, "\xD6\xD0");
  // Cut inside the second character: unconvertible, so the first 4 bytes come back.
  Utf8ToGb2312String(result, kChineseUtf8.c_str(), 4);
  EXPECT_EQ(result, kChineseUtf8.substr(0, 4));
}

TEST(Utf8ToGb2312String, empty_null_or_negative_input_gives_the_empty_string) {
  // The old contents are put back before each call, so an empty result proves that the target was
  // overwritten.
  std::string result = "old";
  Utf8ToGb2312String(result, "", 0);
  EXPECT_EQ(result, "");
  result = "old";
  Utf8ToGb2312String(result, nullptr, 4);
  EXPECT_EQ(result, "");
  result = "old";
  Utf8ToGb2312String(result, "abc", -1);
  EXPECT_EQ(result, "");
}

// The length counts wide characters, not bytes. When a character has no GB2312 form, the result is
// the UTF-8 encoding of the whole text, so a caller can receive either encoding.
TEST(WideToGb2312String, gives_gb2312_or_the_utf8_form) {
  std::string result;
  WideToGb2312String(L"\u4E2D\u6587", 2, result);
  EXPECT_EQ(result, kChineseGb2312);
  WideToGb2312String(L"x\u20AC", 2, result);
  EXPECT_EQ(result, "x" + kEuroUtf8);
  WideToGb2312String(L"\u4E2D\u6587", 1, result);
  EXPECT_EQ(result, "\xD6\xD0");
  WideToGb2312String(L"abc", 0, result);
  EXPECT_EQ(result, "");
}

TEST(Gb2312ToUtf8String, converts_or_gives_the_empty_string) {
  std::string result;
  Gb2312ToUtf8String(kChineseGb2312.c_str(), int32_t(kChineseGb2312.size()), result);
  EXPECT_EQ(result, kChineseUtf8);
  Gb2312ToUtf8String("ab\xA1\xA1", 4, result);  // the ideographic space
  EXPECT_EQ(result, "ab\xE3\x80\x80");

  // In order: an invalid pair, a lead byte alone, zero length, negative length and a null pointer
  // with a positive length. Unlike the opposite direction, a failed conversion leaves nothing of
  // the input in the result.
  const struct {
    const char* input;
    int32_t length;
  } failing[] = {{"\xFF\xFF", 2}, {"\xD6", 1}, {"", 0}, {"ab", -2}, {nullptr, 3}};
  for (const auto& c : failing) {
    result = "old";
    Gb2312ToUtf8String(c.input, c.length, result);
    EXPECT_EQ(result, "") << c.length;
  }
}

}  // namespace
