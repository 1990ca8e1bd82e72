// A fixture for cases over the stand-in memory pool: the base library is brought up for
// each case, and the case fails unless every pool block taken meanwhile has come back.
#ifndef TESTS_SUPPORT_POOL_FIXTURE_H_
#define TESTS_SUPPORT_POOL_FIXTURE_H_

#include <gtest/gtest.h>

#include "base/loader/bring_up.h"
#include "standin_access.h"

namespace testing_support {

class PoolFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PretendLibraryIsAt(&LibraryInSdkRoot); }
  void SetUp() override {
    ASSERT_EQ(InitBase(), 1);
    ASSERT_NE(outstanding_, nullptr);
    ASSERT_NE(fail_at_, nullptr);
    baseline = Outstanding();
  }
  // Derived fixtures drop what they hold first.
  void TearDown() override {
    FailAt(0);
    EXPECT_EQ(Outstanding(), baseline) << "pool blocks leaked";
    UninitBase();
  }

  // Pool blocks handed out and not yet returned.
  long Outstanding() const { return outstanding_(); }
  // Makes the n-th pool allocation from now answer null; 0 disarms.
  void FailAt(long n) const { fail_at_(n); }

  long baseline = 0;

 private:
  StandIn module_base_{"modules/libmodule_base.so"};
  long (*outstanding_)() = module_base_.Symbol<long (*)()>("NrxStandInPoolOutstanding");
  void (*fail_at_)(long) = module_base_.Symbol<void (*)(long)>("NrxStandInPoolFailAt");
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_POOL_FIXTURE_H_
