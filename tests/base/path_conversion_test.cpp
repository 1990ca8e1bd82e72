// The path forms of the wide/UTF-8 conversions through the base library: every file name,
// UTF-8 or not, survives the way to wide text and back, and valid UTF-8 converts exactly as
// in the plain forms.
#include <gtest/gtest.h>

#include <string>

#include "base_library_suite.h"
#include "hullapi/hullapi_string.h"

namespace {

class PathConversionTest : public testing_support::BaseLibrarySuite {};

std::string Hex(const std::wstring& wide) {
  std::string hex;
  for (wchar_t unit : wide) hex += std::to_string(static_cast<uint32_t>(unit)) + " ";
  return hex;
}

// A name's bytes and its wide form; `utf8` when the bytes are valid UTF-8, which the plain
// forms convert alike.
struct NameCase {
  const char* label;
  std::string bytes;
  std::wstring wide;
  bool utf8;
};

// Wide literals give the escapes by hex value; a literal ends where a hex digit would follow.
const NameCase kNames[] = {
    {"ascii", "/scan/a.txt", L"/scan/a.txt", true},
    {"valid utf-8 of one to four bytes", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80",
     L"caf\u00E9 \u4E2D \U0001F600", true},
    {"largest scalar value", "\xF4\x8F\xBF\xBF", L"\U0010FFFF", true},
    {"lone byte", "caf\xE9.com", L"caf\xDCE9.com", false},
    {"lowest and highest byte", "\x80\xFF", L"\xDC80\xDCFF", false},
    {"lone continuation bytes", "a\x80\xBF", L"a\xDC80\xDCBF", false},
    {"sequence truncated by the end", "a\xE4\xB8", L"a\xDCE4\xDCB8", false},
    {"sequence truncated by a letter",
     "\xE2\x82"
     "A",
     L"\xDCE2\xDC82"
     L"A",
     false},
    {"broken sequence before a valid one", "\xE2\x82\xE2\x82\xAC", L"\xDCE2\xDC82\u20AC", false},
    {"overlong slash", "\xC0\xAF", L"\xDCC0\xDCAF", false},
    {"overlong three-byte form", "\xE0\x80\xAF", L"\xDCE0\xDC80\xDCAF", false},
    {"overlong four-byte form", "\xF0\x80\x80\xAF", L"\xDCF0\xDC80\xDC80\xDCAF", false},
    {"surrogate U+D800 in utf-8", "\xED\xA0\x80", L"\xDCED\xDCA0\xDC80", false},
    // The escape characters themselves, encoded, are bytes of their own.
    {"U+DCE9 in utf-8", "\xED\xB3\xA9", L"\xDCED\xDCB3\xDCA9", false},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\xDCF4\xDC90\xDC80\xDC80", false},
    {"five-byte form", "\xF8\x88\x80\x80\x80", L"\xDCF8\xDC88\xDC80\xDC80\xDC80", false},
    {"lead bytes that never lead", "\xC1\xBF\xF5\xFE", L"\xDCC1\xDCBF\xDCF5\xDCFE", false},
};

TEST_F(PathConversionTest, EveryNameRoundTripsAndValidUtf8ConvertsAsInThePlainForms) {
  for (const NameCase& name : kNames) {
    SCOPED_TRACE(name.label);
    EXPECT_EQ(Hex(Utf8PathToWide(name.bytes.c_str())), Hex(name.wide));
    EXPECT_EQ(WidePathToUtf8(name.wide.c_str()), name.bytes);
    if (name.utf8) {
      EXPECT_EQ(Utf8ToWide(name.bytes.c_str()), name.wide);
      EXPECT_EQ(WideToUtf8(name.wide.c_str()), name.bytes);
    } else {
      // The plain forms still refuse what is not UTF-8.
      EXPECT_EQ(Utf8ToWide(name.bytes.c_str()), L"");
      EXPECT_EQ(WideToUtf8(name.wide.c_str()), "");
    }
  }
}

TEST_F(PathConversionTest, EscapesOfBytesThatSpellUtf8BecomeThoseBytes) {
  EXPECT_EQ(WidePathToUtf8(L"\xDCC3\xDCA9"), "\xC3\xA9");
  EXPECT_EQ(Utf8PathToWide("\xC3\xA9"), L"\u00E9");
}

TEST_F(PathConversionTest, WideCharactersThatStandForNoByteCannotBeConverted) {
  const wchar_t* const names[] = {L"a\xDC7F", L"a\xDD00", L"\xD800", L"\xDFFF",
                                  L"\xD83D\xDCE9"};  // UTF-16 pairs are no UTF-32 text
  for (const wchar_t* name : names) {
    SCOPED_TRACE(Hex(name));
    EXPECT_EQ(WidePathToUtf8(name), "");
  }
  const wchar_t beyond[] = {0x110000, 0};
  EXPECT_EQ(WidePathToUtf8(beyond), "");
}

TEST_F(PathConversionTest, NullAndEmptyNamesGiveEmptyStrings) {
  EXPECT_EQ(WidePathToUtf8(nullptr), "");
  EXPECT_EQ(WidePathToUtf8(L""), "");
  EXPECT_EQ(Utf8PathToWide(nullptr), L"");
  EXPECT_EQ(Utf8PathToWide(""), L"");
}

}  // namespace
