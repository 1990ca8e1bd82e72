// A fixture whose cases run with the base library up for the whole suite: it is brought up
// once, as this library found in the assembled SDK root, before the first case and taken
// down after the last.
#ifndef TESTS_SUPPORT_BASE_LIBRARY_SUITE_H_
#define TESTS_SUPPORT_BASE_LIBRARY_SUITE_H_

#include <gtest/gtest.h>

#include "base/loader/bring_up.h"
#include "standin_access.h"

namespace testing_support {

class BaseLibrarySuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PretendLibraryIsAt(&LibraryInSdkRoot);
    ASSERT_EQ(InitBase(), 1);
  }
  static void TearDownTestSuite() { UninitBase(); }
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_BASE_LIBRARY_SUITE_H_
