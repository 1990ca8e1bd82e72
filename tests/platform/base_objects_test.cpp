// The runtime and the start-up step, and the call counters that record what the library
// did with them.
#include <gtest/gtest.h>

#include "nrx_base.h"
#include "standin_library.h"

namespace standin_test {
namespace {

using BaseObjectsTest = StandInTest;

// Creates the runtime and start-up objects from their libraries, calls them, and reads the
// libraries' event counters before and after. Each counter is compared with its earlier value
// instead of a fixed number, so calls already counted do not matter. An event name is counted per
// library, and a library answers -1 for a name it does not count.
TEST_F(BaseObjectsTest, runtime_starts_and_stops_and_counts_both) {
  ObjectPtr<INrxRuntime> runtime = Create<INrxRuntime>(kHullBase, IID_INrxRuntime);
  ASSERT_NE(runtime, nullptr);
  const int starts = EventCount(kHullBase, "runtime.start");
  const int stops = EventCount(kHullBase, "runtime.stop");

  EXPECT_TRUE(runtime->Start());
  EXPECT_EQ(EventCount(kHullBase, "runtime.start"), starts + 1);
  EXPECT_EQ(EventCount(kHullBase, "runtime.stop"), stops);
  runtime->Stop();
  EXPECT_EQ(EventCount(kHullBase, "runtime.stop"), stops + 1);
}

TEST_F(BaseObjectsTest, startup_setup_succeeds_and_is_counted) {
  ObjectPtr<INrxStartup> startup = Create<INrxStartup>(kModuleBase, IID_INrxStartup);
  ASSERT_NE(startup, nullptr);
  const int setups = EventCount(kModuleBase, "startup.setup");

  EXPECT_EQ(startup->Setup(0, 0), NRX_S_OK);
  EXPECT_EQ(EventCount(kModuleBase, "startup.setup"), setups + 1);
}

// The answer -1 keeps an uncounted event apart from one that has not happened yet; a null name
// gets it too.
TEST_F(BaseObjectsTest, counter_of_an_event_a_library_does_not_count_is_minus_one) {
  EXPECT_EQ(EventCount(kHullBase, "startup.setup"), -1);
  EXPECT_EQ(EventCount(kModuleBase, "runtime.start"), -1);
  EXPECT_EQ(EventCount(kNrxBase, "loader.unknown"), -1);
  EXPECT_EQ(EventCount(kNrxBase, nullptr), -1);
}

}  // namespace
}  // namespace standin_test
