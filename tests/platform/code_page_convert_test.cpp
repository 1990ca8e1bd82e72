// The conversion commands of INrxUtils: wide text to bytes (0x10100) and back (0x10101) in
// UTF-8, GBK and the path form of UTF-8, within the destination's capacity.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nrx_base.h"
#include "standin_library.h"

namespace standin_test {
namespace {

// An empty text alone is ambiguous: it results both from a NUL in the first unit and from a
// destination with no NUL at all. The terminated flag tells the two apart.
struct Outcome {
  HRESULT code;
  int32_t result;
  bool terminated;   // a NUL lies within the capacity
  std::string text;  // bytes before the NUL (wide output: each character as 4 bytes)
};

// Runs one conversion into a destination of `capacity` units pre-filled with garbage.
template <class Out, class In>
Outcome Convert(INrxUtils* utils, int command, int code_page, const std::basic_string<In>& source,
                int capacity, int source_length) {
  // The garbage holds no zero unit, so a NUL found after the call must have been written by the
  // conversion.
  std::vector<Out> destination(capacity, static_cast<Out>('X'));
  NrxConvertRequest request{code_page, source_length, capacity,
                            0,         source.data(), destination.data()};
  // Braced initialisers are evaluated left to right, so Execute has finished before request.result
  // is read. Parenthesised function arguments would not promise that order.
  Outcome outcome{utils->Execute(command, &request), request.result, false, std::string()};
  // The search stops at the capacity instead of using a string length function, which would run
  // past the vector if the conversion left out its terminator.
  for (int i = 0; i < capacity; ++i) {
    if (destination[i] == 0) {
      outcome.terminated = true;
      // The unit index is scaled to bytes: three wide characters before the NUL give 3 * 4 = 12
      // bytes of text.
      outcome.text.assign(reinterpret_cast<const char*>(destination.data()), i * sizeof(Out));
      break;
    }
  }
  return outcome;
}

// The source length is the exact text size without its terminator, so the expected unit counts
// leave the terminator out as well.
Outcome ToBytes(INrxUtils* utils, int code_page, const std::wstring& text, int capacity) {
  return Convert<char>(utils, NRX_UTILS_WIDE_TO_MULTIBYTE, code_page, text, capacity,
                       static_cast<int>(text.size()));
}

Outcome ToWide(INrxUtils* utils, int code_page, const std::string& bytes, int capacity) {
  return Convert<wchar_t>(utils, NRX_UTILS_MULTIBYTE_TO_WIDE, code_page, bytes, capacity,
                          static_cast<int>(bytes.size()));
}

// Produces the same byte layout as Outcome::text for wide output, so the two can be compared
// directly as strings.
std::string AsBytes(const std::wstring& wide) {
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

// Both fields must be exact counterparts, because each serves as source in one direction and as
// expected output in the other, and their sizes set the destination capacities.
struct RoundTrip {
  const char* label;
  int code_page;
  std::wstring wide;
  std::string bytes;
};

// Entries 1 and 2 are picked by index in the concurrency test, so new rows belong after them. In
// the path form a byte that is not part of valid UTF-8 becomes 0xDC00 plus the byte: 0xE9 maps to
// 0xDCE9 and back. In the last row E4 B8 is cut short by C0, and C0 AF is overlong, so these four
// bytes map one by one, while the complete E4 B8 AD that follows decodes to U+4E2D.
const RoundTrip kRoundTrips[] = {
    {"utf-8 ascii", NRX_CODE_PAGE_UTF8, L"/scan/file.txt", "/scan/file.txt"},
    {"utf-8 one to four bytes", NRX_CODE_PAGE_UTF8, L"p\u00e4th \u4e2d\u6587 \U0001F600",
     "p\xc3\xa4th \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"},
    {"gbk chinese", NRX_CODE_PAGE_GBK, L"\u4e2d\u6587\u8def\u5f84",
     "\xd6\xd0\xce\xc4\xc2\xb7\xbe\xb6"},
    {"gbk ascii", NRX_CODE_PAGE_GBK, L"abc", "abc"},
    {"empty", NRX_CODE_PAGE_UTF8, L"", ""},
    {"path valid utf-8", NRX_CODE_PAGE_UTF8_PATH, L"p\u00e4th \U0001F600",
     "p\xc3\xa4th \xf0\x9f\x98\x80"},
    {"path lone bytes", NRX_CODE_PAGE_UTF8_PATH, L"caf\xDCE9.com \xDC80\xDCFF",
     "caf\xe9.com \x80\xff"},
    {"path broken and overlong sequences", NRX_CODE_PAGE_UTF8_PATH,
     L"\xDCE4\xDCB8\xDCC0\xDCAF\u4e2d", "\xe4\xb8\xc0\xaf\xe4\xb8\xad"},
};

using ConvertTest = ObjectTest<INrxUtils, kNrxBase, IID_INrxUtils>;

// A failed conversion reports no units and leaves an empty, terminated destination.
void ExpectFailedAndEmpty(const Outcome& outcome) {
  EXPECT_TRUE(NrxFailed(outcome.code));
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.terminated);
  EXPECT_EQ(outcome.text, "");
}

TEST_F(ConvertTest, text_that_fits_with_its_terminator_converts_both_ways) {
  for (const RoundTrip& entry : kRoundTrips) {
    SCOPED_TRACE(entry.label);
    // This is the smallest capacity that may succeed: the 14 bytes of "/scan/file.txt" need 15.
    // The reported result is still 14.
    const int byte_capacity = static_cast<int>(entry.bytes.size()) + 1;
    const Outcome bytes = ToBytes(object_.get(), entry.code_page, entry.wide, byte_capacity);
    EXPECT_EQ(bytes.code, NRX_S_OK);
    EXPECT_EQ(bytes.result, static_cast<int32_t>(entry.bytes.size()));
    EXPECT_TRUE(bytes.terminated);
    EXPECT_EQ(bytes.text, entry.bytes);

    const int wide_capacity = static_cast<int>(entry.wide.size()) + 1;
    const Outcome wide = ToWide(object_.get(), entry.code_page, entry.bytes, wide_capacity);
    EXPECT_EQ(wide.code, NRX_S_OK);
    EXPECT_EQ(wide.result, static_cast<int32_t>(entry.wide.size()));
    EXPECT_TRUE(wide.terminated);
    EXPECT_EQ(wide.text, AsBytes(entry.wide));
  }
}

// The capacity equals the text size, so only the terminator lacks room: "abc" goes into 3 units.
// The conversion must fail as a whole rather than cut the text short or leave it unterminated.
TEST_F(ConvertTest, output_one_unit_too_long_fails_with_an_empty_destination) {
  for (const RoundTrip& entry : kRoundTrips) {
    // Empty text would make the capacity 0, which leaves no unit for the terminator that the
    // failure check demands.
    if (entry.wide.empty()) continue;
    SCOPED_TRACE(entry.label);
    const Outcome bytes =
        ToBytes(object_.get(), entry.code_page, entry.wide, static_cast<int>(entry.bytes.size()));
    ExpectFailedAndEmpty(bytes);

    const Outcome wide =
        ToWide(object_.get(), entry.code_page, entry.bytes, static_cast<int>(entry.wide.size()));
    ExpectFailedAndEmpty(wide);
  }
}

// The source goes on after the third unit with no NUL there, so stopping at "abc" proves that the
// length field decides and not a terminator.
TEST_F(ConvertTest, only_source_length_units_are_converted) {
  const Outcome bytes = Convert<char>(object_.get(), NRX_UTILS_WIDE_TO_MULTIBYTE,
                                      NRX_CODE_PAGE_UTF8, std::wstring(L"abcdef"), 16, 3);
  EXPECT_EQ(bytes.code, NRX_S_OK);
  EXPECT_EQ(bytes.text, "abc");
  const Outcome wide = Convert<wchar_t>(object_.get(), NRX_UTILS_MULTIBYTE_TO_WIDE,
                                        NRX_CODE_PAGE_UTF8, std::string("abcdef"), 16, 3);
  EXPECT_EQ(wide.code, NRX_S_OK);
  EXPECT_EQ(wide.text, AsBytes(L"abc"));
}

struct InvalidWide {
  const char* label;
  int code_page;
  std::wstring text;
};

// The values sit just outside what each code page accepts. 0x110000 is one past the last code
// point, 0x10FFFF. For a path, 0xDC7F would stand for byte 0x7F, which is plain ASCII and never
// needs the escape, and 0xDD00 would stand for 0x100, which is no byte.
const InvalidWide kInvalidWide[] = {
    {"lone surrogate to utf-8", NRX_CODE_PAGE_UTF8, {L'a', static_cast<wchar_t>(0xD800)}},
    {"beyond unicode to utf-8", NRX_CODE_PAGE_UTF8, {static_cast<wchar_t>(0x110000)}},
    {"low surrogate below the bytes to a path", NRX_CODE_PAGE_UTF8_PATH, L"a\xDC7F"},
    {"low surrogate above the bytes to a path", NRX_CODE_PAGE_UTF8_PATH, L"a\xDD00"},
    {"high surrogate to a path", NRX_CODE_PAGE_UTF8_PATH, L"\xD800"},
    {"beyond unicode to a path", NRX_CODE_PAGE_UTF8_PATH, {static_cast<wchar_t>(0x110000)}},
    {"emoji to gbk", NRX_CODE_PAGE_GBK, L"a\U0001F600"},
    {"latin a umlaut to gbk", NRX_CODE_PAGE_GBK, L"\u00e4"},
};

struct InvalidBytes {
  const char* label;
  int code_page;
  std::string bytes;
};

// Strict UTF-8 must refuse bytes that the path form carries through. C0 AF would decode to 0x2F, a
// slash, in two bytes instead of one, and E4 B8 lacks its third byte.
const InvalidBytes kInvalidBytes[] = {
    {"utf-8 ff byte", NRX_CODE_PAGE_UTF8, "a\xff"},
    {"utf-8 truncated sequence", NRX_CODE_PAGE_UTF8, "a\xe4\xb8"},
    {"utf-8 overlong slash", NRX_CODE_PAGE_UTF8, "\xc0\xaf"},
    {"gbk lone lead byte", NRX_CODE_PAGE_GBK, "a\x81"},
    {"gbk ff bytes", NRX_CODE_PAGE_GBK, "\xff\xff"},
};

TEST_F(ConvertTest, input_that_cannot_be_converted_fails_with_an_empty_destination) {
  for (const InvalidWide& entry : kInvalidWide) {
    SCOPED_TRACE(entry.label);
    // With 64 units there is ample room, so a failure here can come only from the content.
    const Outcome outcome = ToBytes(object_.get(), entry.code_page, entry.text, 64);
    ExpectFailedAndEmpty(outcome);
  }
  for (const InvalidBytes& entry : kInvalidBytes) {
    SCOPED_TRACE(entry.label);
    const Outcome outcome = ToWide(object_.get(), entry.code_page, entry.bytes, 64);
    ExpectFailedAndEmpty(outcome);
  }
}

struct InvalidRequest {
  const char* label;
  // Changes one field of an otherwise valid request. The table's lambdas capture nothing, so they
  // convert to this plain function pointer.
  void (*spoil)(NrxConvertRequest& request);
};

const InvalidRequest kInvalidRequests[] = {
    {"code page 1252", [](NrxConvertRequest& r) { r.code_page = 1252; }},
    {"code page 0", [](NrxConvertRequest& r) { r.code_page = 0; }},
    {"negative source length", [](NrxConvertRequest& r) { r.source_length = -1; }},
    {"capacity 0", [](NrxConvertRequest& r) { r.destination_capacity = 0; }},
    {"negative capacity", [](NrxConvertRequest& r) { r.destination_capacity = -4; }},
    {"null source", [](NrxConvertRequest& r) { r.source = nullptr; }},
    {"null destination", [](NrxConvertRequest& r) { r.destination = nullptr; }},
};

TEST_F(ConvertTest, invalid_request_is_an_invalid_argument) {
  // Sources and destination large enough for either direction.
  const wchar_t wide_source[] = L"abc";
  const char byte_source[] = "abc";
  wchar_t destination[8];
  for (int command : {NRX_UTILS_WIDE_TO_MULTIBYTE, NRX_UTILS_MULTIBYTE_TO_WIDE}) {
    const void* source = command == NRX_UTILS_WIDE_TO_MULTIBYTE
                             ? static_cast<const void*>(wide_source)
                             : byte_source;
    for (const InvalidRequest& entry : kInvalidRequests) {
      SCOPED_TRACE(std::string(entry.label) +
                   (command == NRX_UTILS_WIDE_TO_MULTIBYTE ? " to bytes" : " to wide"));
      // The request is built anew for each entry, so the field spoiled by one case cannot carry
      // over and make the next one fail for the wrong reason.
      NrxConvertRequest request{NRX_CODE_PAGE_UTF8, 3, 8, 0, source, destination};
      entry.spoil(request);
      EXPECT_EQ(object_->Execute(command, &request), NRX_E_INVALIDARG);
      EXPECT_EQ(request.result, 0);
    }
  }
}

TEST_F(ConvertTest, concurrent_conversions_do_not_disturb_each_other) {
  const RoundTrip& utf8 = kRoundTrips[1];
  const RoundTrip& gbk = kRoundTrips[2];
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  const std::vector<int> mismatches = RunOnThreads(kThreads, [&](int thread) {
    // Even threads convert UTF-8 and odd ones GBK, four of each on one shared object, so any
    // conversion state kept between calls would mix the code pages.
    const RoundTrip& entry = thread % 2 == 0 ? utf8 : gbk;
    int count = 0;
    for (int i = 0; i < kRounds; ++i) {
      const Outcome bytes = ToBytes(object_.get(), entry.code_page, entry.wide, 64);
      const Outcome wide = ToWide(object_.get(), entry.code_page, entry.bytes, 64);
      // A failed conversion counts too, since its empty text differs from both non-empty
      // expectations.
      if (bytes.text != entry.bytes || wide.text != AsBytes(entry.wide)) ++count;
    }
    return count;
  });
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace standin_test
