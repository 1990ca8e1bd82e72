// The UTF-8 validator, the single-value encoder and the converters between UTF-8 bytes
// and 32-bit element strings, held to exact byte and unit sequences including bad input.
#include "hullapi/Impl/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Elements = std::vector<uint32_t>;

// Feeds byte and element tables through the validator, the encoder and the converters in both
// directions, and compares the complete output. Rows are turned into strings first, and narrow
// results are mostly compared as hex so that unprintable bytes can be read in a failure. Output
// buffers are filled with '#' and made larger than needed, which exposes writes past the reported
// length. Decoding yields UTF-16 units stored in 32-bit elements, so a character above U+FFFF
// takes two elements, and the encoders join such pairs again.
std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each value becomes one element without any encoding, so lone surrogates and values beyond
// Unicode reach the converters unchanged. This needs a 32-bit wchar_t.
std::wstring ToWide(const Elements& elements) {
  std::wstring wide;
  for (uint32_t element : elements) wide.push_back(wchar_t(element));
  return wide;
}

// Reading the bytes as unsigned char keeps the digit index within 0 to 15 for bytes from 0x80 up.
// Each byte ends with a space, including the last, so expected literals need it too.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
    hex += ' ';
  }
  return hex;
}

struct ValidityCase {
  Bytes bytes;
  bool validStrict;
  bool validAllowingTruncatedEnd;
};

// Overlong forms, surrogate values and lead bytes for up to 6 bytes pass, as long as the value is
// at most 0x10FFFF: F4 90 80 80 is 0x110000 and fails. The flag forgives only a sequence cut off
// by the end of the text, not a wrong byte inside it.
TEST(IsValidUtf8, follows_the_widened_rules) {
  const ValidityCase cases[] = {
      {{}, true, true},
      {{'a', 'b'}, true, true},
      {{0xC3, 0xA9}, true, true},
      {{0xC3}, false, true},
      {{'a', 0xE2, 0x82}, false, true},  // cut short by the terminator
      {{0xC3, 0x41}, false, false},
      {{0xE2, 0x41, 0x82}, false, false},
      {{0x80}, false, false},
      {{0xBF}, false, false},
      {{0xFE}, false, false},
      {{0xFF}, false, false},
      {{0xF4, 0x8F, 0xBF, 0xBF}, true, true},
      {{0xF4, 0x90, 0x80, 0x80}, false, false},
      {{0xF5, 0x80, 0x80, 0x80}, false, false},
      {{0xC0, 0x80}, true, true},        // overlong 0
      {{0xED, 0xA0, 0x80}, true, true},  // surrogate value
      {{0xF8, 0x80, 0x80, 0x80, 0x80}, true, true},
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, false, false},
      {{0xFC, 0x80, 0x80, 0x80, 0x84, 0x8F}, true, true},  // 6-byte form of 0x10F
      {{0xC3, 0xA9, 0x80}, false, false},                  // stray continuation byte
      {{0xF4, 0x90, 0x80}, false, true},                   // truncated before its value is known
  };
  for (const ValidityCase& c : cases) {
    const std::string text = ToText(c.bytes);
    // The validator gets no length and stops at the first zero byte, so no row may contain one;
    // value 0 appears in its overlong form C0 80.
    EXPECT_EQ(IsValidUtf8(text.c_str(), false), c.validStrict) << Hex(text);
    EXPECT_EQ(IsValidUtf8(text.c_str(), true), c.validAllowingTruncatedEnd) << Hex(text);
  }
}

// The 0xA9 would complete the character if the zero were skipped. Since reading ends at the zero,
// the text counts as a truncated character.
TEST(IsValidUtf8, reads_nothing_after_the_terminator) {
  const char text[] = "\xC3\0\xA9";
  EXPECT_FALSE(IsValidUtf8(text, false));
  EXPECT_TRUE(IsValidUtf8(text, true));
}

struct EncodeCase {
  uint32_t value;
  Bytes expected;
};

// The rows sit on both sides of each length boundary: 0x7FF still fits the 11 payload bits of two
// bytes, 0x800 needs three. From 0x80000000 on, nothing is written and both functions answer 0.
TEST(EncodeUtf8Char, writes_one_to_six_bytes_or_nothing) {
  const EncodeCase cases[] = {
      {0x0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0xC2, 0x80}},
      {0x7FF, {0xDF, 0xBF}},
      {0x800, {0xE0, 0xA0, 0x80}},
      {0xD800, {0xED, 0xA0, 0x80}},
      {0xFFFF, {0xEF, 0xBF, 0xBF}},
      {0x10000, {0xF0, 0x90, 0x80, 0x80}},
      {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
      {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
      {0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
      {0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
      {0x4000000, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
      {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
      {0x80000000, {}},
      {0xFFFFFFFF, {}},
  };
  for (const EncodeCase& c : cases) {
    char out[8];
    std::fill(std::begin(out), std::end(out), '#');
    const size_t written = EncodeUtf8Char(c.value, out);
    const std::string expected = ToText(c.expected);
    EXPECT_EQ(written, expected.size()) << std::hex << c.value;
    EXPECT_EQ(Utf8CharLength(c.value), expected.size()) << std::hex << c.value;
    // All 8 bytes are compared, so a terminator or any other byte after the encoded ones would
    // fail the test.
    EXPECT_EQ(Hex(std::string(out, sizeof out)), Hex(expected + std::string(8 - written, '#')))
        << std::hex << c.value;
  }
}

TEST(Utf8Char3ToUtf16LE, writes_the_value_bits_low_byte_first) {
  char out[2];
  Utf8Char3ToUtf16LE(out, "\xE2\x82\xAC");  // U+20AC
  EXPECT_EQ(Hex(std::string(out, 2)), "AC 20 ");
  // The payload bits are 0x12 & 0x0F = 2, 0x34 & 0x3F = 0x34 and 0x56 & 0x3F = 0x16, which make
  // 0x2000 + 0xD00 + 0x16 = 0x2D16.
  Utf8Char3ToUtf16LE(out, "\x12\x34\x56");  // marker bits are not looked at
  EXPECT_EQ(Hex(std::string(out, 2)), "16 2D ");
}

// The elements are expected in full even when good is false, because decoding goes on after a bad
// spot.
struct DecodeCase {
  Bytes bytes;
  Elements expected;
  bool good;
};

// A sequence broken by another byte gives one replacement, and the breaking byte is then read
// afresh: E2 82 41 gives FFFD and 41. Stray continuation bytes give one replacement each, while a
// complete sequence with too large a value gives one for all its bytes.
TEST(Utf8ToUtf16Units, emits_units_and_one_replacement_per_bad_spot) {
  const DecodeCase cases[] = {
      {{}, {}, true},
      {{'a', 0x7F}, {'a', 0x7F}, true},
      {{0xC3, 0xA9}, {0xE9}, true},
      {{0xE2, 0x82}, {0xFFFD}, false},
      {{0xE2, 0x82, 0x41}, {0xFFFD, 0x41}, false},
      {{0xE2, 0x82, 0xE2, 0x82, 0xAC}, {0xFFFD, 0x20AC}, false},
      {{0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}, true},
      {{0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}, true},
      {{0xED, 0xA0, 0x80}, {0xD800}, true},
      {{0xC0, 0x80}, {0x0000}, true},
      {{0xF8, 0x80, 0x80, 0x81, 0x80}, {0x40}, true},  // 5-byte form within range
      {{0x80, 0x80}, {0xFFFD, 0xFFFD}, false},
      {{0xFE, 0xFF}, {0xFFFD, 0xFFFD}, false},
      {{0xF4, 0x90, 0x80, 0x80}, {0xFFFD}, false},
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, {0xFFFD}, false},
      {{0xC3, 0xA9, 0xBF, 'z'}, {0xE9, 0xFFFD, 'z'}, false},
  };
  for (const DecodeCase& c : cases) {
    const std::string text = ToText(c.bytes);
    const char* begin = text.data();
    const char* end = begin + text.size();

    size_t counted = 99;
    // A null output pointer only counts. The starting value 99 shows that the count is stored even
    // when it is 0.
    EXPECT_EQ(Utf8ToUtf16Units(nullptr, &counted, begin, end), c.good) << Hex(text);
    EXPECT_EQ(counted, c.expected.size()) << Hex(text);

    // The two spare elements catch surplus writes and give the empty case an element to point at.
    std::wstring out(c.expected.size() + 2, L'#');
    size_t written = 99;
    EXPECT_EQ(Utf8ToUtf16Units(&out[0], &written, begin, end), c.good) << Hex(text);
    EXPECT_EQ(written, c.expected.size()) << Hex(text);
    EXPECT_EQ(out, ToWide(c.expected) + L"##") << Hex(text);
  }
}

struct EncodeRangeCase {
  Elements elements;
  Bytes expected;
};

// A high surrogate joins only with a low one directly after it, so in D83D D83D DE00 the first is
// encoded alone and the second starts the pair. From 0x80000000 on, a 7-byte form with lead byte
// FE is used, where EncodeUtf8Char writes nothing.
TEST(Utf32ToUtf8Bytes, encodes_pairs_lone_surrogates_and_large_values_as_the_length_counts) {
  const EncodeRangeCase cases[] = {
      {{}, {}},
      {{'a', 0xE9}, {'a', 0xC3, 0xA9}},
      {{0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
      {{0x1F600}, {0xF0, 0x9F, 0x98, 0x80}},
      {{0xD800}, {0xED, 0xA0, 0x80}},
      {{0xD800, 0x41}, {0xED, 0xA0, 0x80, 0x41}},
      {{0xDE00, 0xD83D}, {0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD}},  // low before high
      {{0xD83D, 0xD83D, 0xDE00}, {0xED, 0xA0, 0xBD, 0xF0, 0x9F, 0x98, 0x80}},
      {{0x110000}, {0xF4, 0x90, 0x80, 0x80}},
      {{0x7FFFFFFF}, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
      {{0x80000000}, {0xFE, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80}},
      {{0xFFFFFFFF}, {0xFE, 0x83, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
  };
  for (const EncodeRangeCase& c : cases) {
    const std::wstring elements = ToWide(c.elements);
    const wchar_t* first = elements.data();
    const wchar_t* last = first + elements.size();
    const std::string expected = ToText(c.expected);

    // The length function must agree with the encoder on each row, since it is what a caller can
    // size the buffer with.
    EXPECT_EQ(Utf32ToUtf8Length(first, last), expected.size()) << Hex(expected);
    std::string out(expected.size() + 2, '#');
    // The return value points just past the last byte written.
    EXPECT_EQ(Utf32ToUtf8Bytes(&out[0], first, last), &out[0] + expected.size()) << Hex(expected);
    EXPECT_EQ(Hex(out), Hex(expected + "##"));
  }
}

// The matching low half lies directly after the range's end. Reading it would give the 4 bytes of
// a pair instead of the 3 of a lone surrogate.
TEST(Utf32ToUtf8Bytes, pairs_only_within_the_range) {
  const wchar_t pair[] = {wchar_t(0xD83D), wchar_t(0xDE00)};
  char out[4];
  EXPECT_EQ(Utf32ToUtf8Length(pair, pair + 1), 3u);
  EXPECT_EQ(Utf32ToUtf8Bytes(out, pair, pair + 1), out + 3);
  EXPECT_EQ(Hex(std::string(out, 3)), "ED A0 BD ");
}

TEST(Utf8ToWString, replaces_the_target_with_the_decoded_text) {
  std::wstring target = L"old text";
  Utf8ToWString("h\xC3\xA9", 3, target);
  EXPECT_EQ(target, L"h\u00E9");
  // The stray fifth byte becomes a replacement element; bad input does not stop the conversion or
  // empty the target.
  Utf8ToWString("\xF0\x9F\x98\x80\x80", 5, target);
  EXPECT_EQ(target, ToWide({0xD83D, 0xDE00, 0xFFFD}));
}

// A length of zero or less leaves the old contents in place, so a caller that reuses a string must
// clear it itself.
TEST(WholeStringConverters, leave_the_target_unchanged_for_empty_input) {
  std::wstring wide = L"keep";
  Utf8ToWString("", 0, wide);
  Utf8ToWString("abc", -1, wide);
  EXPECT_EQ(wide, L"keep");
  std::string narrow = "keep";
  Utf32ToUtf8String(L"", 0, narrow);
  Utf32ToUtf8String(L"abc", -1, narrow);
  EXPECT_EQ(narrow, "keep");
}

TEST(WholeStringConverters, well_formed_utf8_round_trips) {
  const std::string texts[] = {"a", "plain ascii", "caf\xC3\xA9 \xE2\x82\xAC 5",
                               "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"};
  for (const std::string& text : texts) {
    std::wstring wide;
    Utf8ToWString(text.data(), int32_t(text.size()), wide);
    // The old contents must vanish completely, as the converter replaces rather than appends.
    std::string back = "previous contents";
    Utf32ToUtf8String(wide.data(), int32_t(wide.size()), back);
    EXPECT_EQ(Hex(back), Hex(text));
  }
}

// The front objects' own conversion of wide names before the base library is up.
TEST(Utf32ToUtf8PathString, gives_back_the_bytes_of_a_name_and_encodes_everything_else_as_before) {
  // An element from 0xDC80 to 0xDCFF that no high surrogate precedes stands for the single byte in
  // its low 8 bits: 0xDCE9 gives E9. After a high surrogate it is an ordinary low half: D83D DCE9
  // is U+1F4E9.
  const EncodeRangeCase cases[] = {
      {{'c', 'a', 'f', 0xDCE9}, {'c', 'a', 'f', 0xE9}},
      {{0xDC80, 0xDCFF}, {0x80, 0xFF}},
      // Bytes that form valid UTF-8 again: the name's own bytes, whatever they spell.
      {{0xDCC3, 0xDCA9}, {0xC3, 0xA9}},
      {{'a', 0xE9}, {'a', 0xC3, 0xA9}},
      // Next to the escapes, a low surrogate that is no byte is encoded as before.
      {{0xDC7F}, {0xED, 0xB1, 0xBF}},
      {{0xDD00}, {0xED, 0xB4, 0x80}},
      // A pair stays a pair: its low half stands for no byte.
      {{0xD83D, 0xDCE9}, {0xF0, 0x9F, 0x93, 0xA9}},
      {{0xD800, 0xDCE9}, {0xF0, 0x90, 0x83, 0xA9}},
      {{0xDCE9, 0xD83D}, {0xE9, 0xED, 0xA0, 0xBD}},
      {{0x80000000}, {0xFE, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80}},
  };
  for (const EncodeRangeCase& c : cases) {
    const std::wstring elements = ToWide(c.elements);
    std::string out = "previous contents";
    Utf32ToUtf8PathString(elements.data(), int32_t(elements.size()), out);
    EXPECT_EQ(Hex(out), Hex(ToText(c.expected)));
  }
  std::string kept = "keep";
  Utf32ToUtf8PathString(L"", 0, kept);
  Utf32ToUtf8PathString(L"abc", -1, kept);
  EXPECT_EQ(kept, "keep");
}

}  // namespace
