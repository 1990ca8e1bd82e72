// INrxUtils command dispatch, text to interface id (0x10004) and sleeping (0x10500).
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "nrx_base.h"
#include "standin_library.h"

namespace standin_test {
namespace {

using UtilsTest = ObjectTest<INrxUtils, kNrxBase, IID_INrxUtils>;

// Refusals come in two kinds: a known command with a null request is a bad argument, while an
// unknown command is not implemented even when the request is valid.
TEST_F(UtilsTest, null_request_is_invalid_and_unknown_command_is_not_implemented) {
  EXPECT_EQ(object_->Execute(NRX_UTILS_SLEEP, nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(object_->Execute(NRX_UTILS_TEXT_TO_GUID, nullptr), NRX_E_INVALIDARG);
  NrxSleepRequest request{};
  EXPECT_EQ(object_->Execute(0x10501, &request), NRX_E_NOTIMPL);
  // The request starts zeroed and a completed sleep writes 1, so 0 here shows that the refused
  // command wrote no result.
  EXPECT_EQ(request.result, 0);
}

struct GuidCase {
  const char* label;
  const wchar_t* text;
  int length;       // -1: the text's own length
  const IID* want;  // null: NRX_E_INVALIDARG, output untouched
};

// The accepted form has 36 characters, 32 digits and 4 dashes, or 38 with one pair of braces. Each
// refused row departs from that form in one respect, so a failing label names the broken rule.
const GuidCase kGuidCases[] = {
    {"upper case", L"6DADA238-8BD1-4DE4-A224-7D27539DA995", -1, &IID_ISmartUnknown},
    {"lower case", L"e707c264-b203-e999-edf7-1b692628db5f", -1, &IID_INrxStartup},
    {"braces", L"{0DC96F71-3DB7-4EBE-91DB-8A49941C0F3B}", -1, &IID_INrxMemHash},
    {"length stops before trailing text", L"6DADA238-8BD1-4DE4-A224-7D27539DA995xyz", 36,
     &IID_ISmartUnknown},
    {"one digit short", L"6DADA238-8BD1-4DE4-A224-7D27539DA99", -1, nullptr},
    {"one digit over", L"6DADA238-8BD1-4DE4-A224-7D27539DA9950", -1, nullptr},
    {"length cuts the text", L"6DADA238-8BD1-4DE4-A224-7D27539DA995", 30, nullptr},
    {"negative length", L"6DADA238-8BD1-4DE4-A224-7D27539DA995", -5, nullptr},
    {"dash moved", L"6DADA2388-BD1-4DE4-A224-7D27539DA995", -1, nullptr},
    {"dashes missing", L"6DADA2388BD14DE4A2247D27539DA995", -1, nullptr},
    {"not hexadecimal", L"6DADA238-8BD1-4DE4-A224-7D27539DA99G", -1, nullptr},
    {"opening brace only", L"{6DADA238-8BD1-4DE4-A224-7D27539DA995", -1, nullptr},
    {"closing brace only", L"6DADA238-8BD1-4DE4-A224-7D27539DA995}", -1, nullptr},
    {"two pairs of braces", L"{{6DADA238-8BD1-4DE4-A224-7D27539DA995}}", -1, nullptr},
    {"parentheses", L"(6DADA238-8BD1-4DE4-A224-7D27539DA995)", -1, nullptr},
    {"empty", L"", -1, nullptr},
};

TEST_F(UtilsTest, text_to_guid_parses_only_the_exact_form) {
  for (const GuidCase& entry : kGuidCases) {
    SCOPED_TRACE(entry.label);
    unsigned char out[16];
    // The output is filled with 0xAA rather than zero, so that a parser which clears the output
    // before failing is caught too.
    std::memset(out, 0xAA, sizeof(out));
    // Only -1 is replaced by the text's length here. The row with -5 passes its length on
    // unchanged, so the command itself has to refuse it.
    const int length =
        entry.length == -1 ? static_cast<int>(std::wcslen(entry.text)) : entry.length;
    NrxTextToGuidRequest request{entry.text, length, out};
    const HRESULT code = object_->Execute(NRX_UTILS_TEXT_TO_GUID, &request);
    if (entry.want != nullptr) {
      EXPECT_EQ(code, NRX_S_OK);
      // All 16 bytes are compared with the constant's memory, so the byte order of the fields
      // counts as well as the digits.
      EXPECT_EQ(std::memcmp(out, entry.want, sizeof(out)), 0);
    } else {
      EXPECT_EQ(code, NRX_E_INVALIDARG);
      const unsigned char untouched[16] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                           0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
      EXPECT_EQ(std::memcmp(out, untouched, sizeof(out)), 0);
    }
  }
}

TEST_F(UtilsTest, text_to_guid_with_null_text_or_output_is_invalid) {
  unsigned char out[16];
  NrxTextToGuidRequest no_text{nullptr, 36, out};
  EXPECT_EQ(object_->Execute(NRX_UTILS_TEXT_TO_GUID, &no_text), NRX_E_INVALIDARG);
  NrxTextToGuidRequest no_output{L"6DADA238-8BD1-4DE4-A224-7D27539DA995", 36, nullptr};
  EXPECT_EQ(object_->Execute(NRX_UTILS_TEXT_TO_GUID, &no_output), NRX_E_INVALIDARG);
}

TEST_F(UtilsTest, sleep_sets_the_result_field) {
  // Zero is a valid duration: it must succeed and set the result just as 2 does.
  for (uint64_t milliseconds : {0u, 2u}) {
    SCOPED_TRACE(milliseconds);
    // A fresh request for each pass keeps the 1 written by the first pass from satisfying the
    // second.
    NrxSleepRequest request{};
    request.milliseconds = milliseconds;
    EXPECT_EQ(object_->Execute(NRX_UTILS_SLEEP, &request), NRX_S_OK);
    EXPECT_EQ(request.result, 1);
    EXPECT_EQ(request.milliseconds, milliseconds);
  }
}

}  // namespace
}  // namespace standin_test
