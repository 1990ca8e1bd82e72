// Byte lengths of narrow and wide texts, with and without the terminator.
#include "hullapi/hullapi_string.h"

#include <gtest/gtest.h>

namespace {

// Checks that the byte length functions answer 0 for a null pointer even when the terminator is
// asked for, and otherwise the character count times the character size, with one more character
// when the flag is set.
TEST(ByteLength, null_pointer_has_no_bytes_whatever_the_flag) {
  EXPECT_EQ(StrByteLen(nullptr, false), 0u);
  EXPECT_EQ(StrByteLen(nullptr, true), 0u);
  EXPECT_EQ(WcsByteLen(nullptr, false), 0u);
  EXPECT_EQ(WcsByteLen(nullptr, true), 0u);
}

TEST(ByteLength, narrow_counts_one_byte_and_wide_four_bytes_per_character) {
  struct Case {
    const char* narrow;
    const wchar_t* wide;
    size_t narrow_bytes, narrow_with_nul, wide_bytes, wide_with_nul;
  };
  // L"abc" takes 3 * 4 = 12 bytes, 16 with its terminator; these figures hold only where wchar_t
  // is 4 bytes wide.
  const Case cases[] = {{"", L"", 0, 1, 0, 4}, {"abc", L"abc", 3, 4, 12, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(StrByteLen(c.narrow, false), c.narrow_bytes) << c.narrow;
    EXPECT_EQ(StrByteLen(c.narrow, true), c.narrow_with_nul) << c.narrow;
    EXPECT_EQ(WcsByteLen(c.wide, false), c.wide_bytes) << c.narrow;
    EXPECT_EQ(WcsByteLen(c.wide, true), c.wide_with_nul) << c.narrow;
  }
}

}  // namespace
