// Wide/UTF-8 conversions through the base library, sleeping and id parsing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "base/loader/utils_helper.h"
#include "base_library_suite.h"
#include "hullapi/hullapi_string.h"

namespace {

// Each case calls a conversion, id-parsing or sleep function of the library and checks the result
// against fixed bytes, fixed wide text or a steady clock. Two pairs of conversion functions have
// to agree with each other. The wide texts count on a 32-bit wchar_t, where a character such as
// U+1F600 is one element, and several lengths are chosen to fill a buffer exactly.
class ConversionTest : public testing_support::BaseLibrarySuite {};

TEST_F(ConversionTest, RoundTripsTextThroughUtf8) {
  const wchar_t* text = L"scan \u4e2d\u6587 \U0001F600";
  std::string utf8 = WideToUtf8(text);
  EXPECT_EQ(utf8, "scan \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(utf8.c_str()), text);
  EXPECT_EQ(WToUtf8(text), utf8);
  EXPECT_EQ(Utf8ToW(utf8.c_str()), text);
}

TEST_F(ConversionTest, NullEmptyAndUnconvertibleInputGiveEmptyStrings) {
  EXPECT_EQ(WideToUtf8(nullptr), "");
  EXPECT_EQ(WideToUtf8(L""), "");
  EXPECT_EQ(Utf8ToWide(nullptr), L"");
  EXPECT_EQ(Utf8ToWide(""), L"");
  // A surrogate by itself is not a character and has no UTF-8 form; the lone \xC3 below is the
  // start of a two-byte sequence that never ends.
  const wchar_t lone_surrogate[] = {0xD800, 0};
  EXPECT_EQ(WideToUtf8(lone_surrogate), "");
  EXPECT_EQ(Utf8ToWide("\xC3"), L"");
}

// Four bytes per character fill the whole 4n-byte area: the terminator needs the extra
// byte, inline (1023 characters fit 4093 bytes) as well as on the heap.
class FourByteTextTest : public ConversionTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(FourByteTextTest, ConvertsWithoutOverrunningTheBuffer) {
  size_t count = GetParam();
  std::wstring text(count, L'\U0001F600');
  std::string utf8 = WideToUtf8(text.c_str());
  // Stops here on a wrong size, since substr throws when the text is shorter than its start.
  ASSERT_EQ(utf8.size(), 4 * count);
  EXPECT_EQ(utf8.substr(0, 4), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(utf8.c_str()), text);
}

// With the terminator 1023 characters need 4093 bytes, 1024 need 4097 and 1025 need 4101.
INSTANTIATE_TEST_SUITE_P(InlineAndHeap, FourByteTextTest, ::testing::Values(1023, 1024, 1025));

TEST_F(ConversionTest, LongAsciiTextFillsTheWideBufferExactly) {
  // Each ASCII byte becomes one wide element, so 511 bytes need exactly 512 elements with the
  // terminator.
  for (size_t bytes : {510u, 511u, 5000u}) {
    std::string text(bytes, 'a');
    EXPECT_EQ(Utf8ToWide(text.c_str()), std::wstring(bytes, L'a')) << bytes;
  }
}

TEST_F(ConversionTest, WideToAnsiGivesCodePage936) {
  EXPECT_EQ(WideToAnsi(L"\u4e2d\u6587"), "\xD6\xD0\xCE\xC4");
}

TEST_F(ConversionTest, TextToGuidParsesIdTexts) {
  _nrx_smart_ptr_t<INrxUtils> utils = NrxBase::GetProcessUtils();
  ASSERT_NE(utils, nullptr);
  const wchar_t* text = L"6DADA238-8BD1-4DE4-A224-7D27539DA995";
  IID id{};
  // 36 is the length without the terminator: 32 hex digits and 4 hyphens. id starts zeroed, so the
  // match below has to come from the parse.
  ASSERT_TRUE(NrxBase::TextToGuid(utils, text, 36, &id));
  EXPECT_EQ(id, IID_ISmartUnknown);
  EXPECT_FALSE(NrxBase::TextToGuid(utils, L"not an id", 9, &id));
}

// A sleep never ends early, whichever form is called; 0 returns like any other.
TEST_F(ConversionTest, SleepsLastAtLeastTheirMilliseconds) {
  using Clock = std::chrono::steady_clock;
  const struct {
    const char* form;
    void (*sleep)(uint32_t milliseconds);
  } forms[] = {
      {"HullSleep", [](uint32_t ms) { hullapi::time::HullSleep(ms); }},
      {"HullSleep64", [](uint32_t ms) { hullapi::time::HullSleep64(ms); }},
  };
  for (const auto& form : forms) {
    for (const uint32_t milliseconds : {0u, 1u, 25u}) {
      const Clock::time_point start = Clock::now();
      form.sleep(milliseconds);
      // Only the lower bound is checked, because a busy machine can stretch any sleep.
      EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(milliseconds))
          << form.form << "(" << milliseconds << ")";
    }
  }
}

}  // namespace
