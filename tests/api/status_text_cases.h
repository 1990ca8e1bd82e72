// Every status code with its text, and codes that have none ("other errors").
#ifndef TESTS_API_STATUS_TEXT_CASES_H_
#define TESTS_API_STATUS_TEXT_CASES_H_

#include <climits>

namespace testing_support {

struct StatusTextCase {
  long code;
  const char* text;
};

inline constexpr StatusTextCase kStatusTextCases[] = {
    {0, "success"},
    {1, "failed"},
    {2, "Initialization failure"},
    {3, "Method not implemented"},
    {4, "Insufficient memory"},
    {5, "user stop scanning"},
    {6, "user drop this scan"},
    {0x500, "Sample is not handled"},
    {0x501, "Handle Success"},
    {0x502, "Handle Failed"},
    {0x503, "Sample is safe,No required to handle"},
    {0x504, "ScanResult is null"},
    {0x601, "SubItem handle success"},
    {0x602, "SubItem handle Failed"},
    {0x603, "Delete SubItem failed"},
    {0x604, "Compound not support"},
    {0x605, "SubItem handle Open With Write Failed"},
    {0x606, "Can't Delete Sample With Only Repair Config"},
    {7, "other errors"},
    {-1, "other errors"},
    {0x505, "other errors"},
    {0x600, "other errors"},
    {0x607, "other errors"},
    {LONG_MIN, "other errors"},
    {LONG_MAX, "other errors"},
    {(1L << 32) + 2, "other errors"},  // compared in full width, not by its low bits
};

}  // namespace testing_support

#endif  // TESTS_API_STATUS_TEXT_CASES_H_
