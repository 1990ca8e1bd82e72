// The status texts and the selection of front objects by interface id.
#include <gtest/gtest.h>

#include "api/object_selection.h"
#include "api/result/error_code_string.h"
#include "jzsdk/jzsdk.h"
#include "status_text_cases.h"

namespace {

// The code streamed after each check names the table entry that failed, since the checks share one
// source line.
TEST(StatusTextsTest, EveryStatusHasItsTextAndAnyOtherCodeIsOtherErrors) {
  for (const testing_support::StatusTextCase& c : testing_support::kStatusTextCases)
    EXPECT_STREQ(ErrorCodeToString(c.code), c.text) << c.code;
}

struct SelectionCase {
  JzInterfaceId id;
  JzObjectKind kind;
};

// Both engine ids select one kind and both handle ids another, so callers cannot tell from the
// kind which of the two ids was asked for. Null is checked apart because the table holds its ids
// by value.
TEST(ObjectSelectionTest, EachIdSelectsItsKindAndAnyOtherIdNone) {
  const SelectionCase cases[] = {
      {JZ_IID_SCAN_ENGINE, JzObjectKind::kScanEngine},
      {JZ_IID_SCAN_ENGINE_EX, JzObjectKind::kScanEngine},
      {JZ_IID_HANDLE, JzObjectKind::kHandle},
      {JZ_IID_HANDLE_EX, JzObjectKind::kHandle},
      {JZ_IID_FILE_RECOGNITION, JzObjectKind::kFileRecognition},
      {{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, JzObjectKind::kNone},
      // The engine id with its last byte changed.
      {{0x9ED5BA6D, 0xA5FF, 0x4B30, {0x8D, 0xC0, 0x58, 0x24, 0x10, 0xF2, 0xDB, 0x7B}},
       JzObjectKind::kNone},
  };
  for (const SelectionCase& c : cases)
    EXPECT_EQ(SelectObjectKind(&c.id), c.kind) << std::hex << c.id.data1;
  EXPECT_EQ(SelectObjectKind(nullptr), JzObjectKind::kNone);
}

// The first three fields lie low byte first, so 0x9ED5BA6D is stored as 6D BA D5 9E and 0xA5FF as
// FF A5, while the last eight bytes keep their written order.
TEST(ObjectSelectionTest, IdsAreCompared16BytesInGuidLayout) {
  // 9ED5BA6D-A5FF-4B30-8DC0-582410F2DB7A as it lies in memory.
  const unsigned char bytes[16] = {0x6D, 0xBA, 0xD5, 0x9E, 0xFF, 0xA5, 0x30, 0x4B,
                                   0x8D, 0xC0, 0x58, 0x24, 0x10, 0xF2, 0xDB, 0x7A};
  EXPECT_EQ(SelectObjectKind(bytes), JzObjectKind::kScanEngine);
}

}  // namespace
