// The wrappers through which the pipeline calls the host's C event and update callbacks:
// the meaning of each answer, with and without a function set.
#include "api/callback_wrappers.h"

#include <gtest/gtest.h>

namespace {

uint64_t seen_a = 0;

int DropEverything(unsigned event, uint64_t a, uint64_t) {
  seen_a = a;
  return event == JZ_EVENT_ITEM_QUEUED ? 1 : 0;
}
int HandledByHost(int module) { return module == 2 ? 5 : 0; }

TEST(CallbackWrappersTest, WithoutAFunctionEventsAnswerMinusOneAndUpdatesFalse) {
  SDKMainCallbackWrapper events;
  SDKUpdateCallbackWrapper updates;
  EXPECT_EQ(events.OnEvent(JZ_EVENT_ITEM_QUEUED, 7, 0), -1);  // never 1, so no item is dropped
  EXPECT_FALSE(updates.OnUpdate(2));  // the library handles the update itself
}

TEST(CallbackWrappersTest, TheHostsAnswersArePassedBackAndNullClearsNothingButTheFunction) {
  SDKMainCallbackWrapper events;
  events.SetFunction(DropEverything);
  EXPECT_EQ(events.OnEvent(JZ_EVENT_ITEM_QUEUED, 42, 0), 1);
  EXPECT_EQ(seen_a, 42u);
  EXPECT_EQ(events.OnEvent(JZ_EVENT_CONTROL_STATE_SET, JZ_CONTROL_STOPPED, 0), 0);
  events.SetFunction(nullptr);
  EXPECT_EQ(events.OnEvent(JZ_EVENT_ITEM_QUEUED, 42, 0), -1);

  SDKUpdateCallbackWrapper updates;
  updates.SetFunction(HandledByHost);
  EXPECT_TRUE(updates.OnUpdate(2));  // any nonzero answer
  EXPECT_FALSE(updates.OnUpdate(1));
}

}  // namespace
