// A libjzsdk.so whose directory holds no base libraries: Init answers 1, and the engine
// keeps answering with initialisation failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jzsdk_library.h"
#include "record_collector.h"
#include "temp_sdk_root.h"

namespace {

TEST(NoBaseLibraryTest, InitAnswers1WhenTheBaseLibraryCannotBeBroughtUp) {
  testing_support::TempSdkRoot root;  // no stand-ins linked in
  std::filesystem::copy_file(testing_support::kSdkRoot + "libjzsdk.so", root.LibraryPath());
  e2e::JzsdkLibrary lib(root.LibraryPath());
  ASSERT_EQ(lib.Missing(), "");
  const std::string sample = testing_support::kSdkRoot + "conf/jzsdk.ini";

  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  EXPECT_EQ(lib.Init(&e2e::kScanEngineId, sample.c_str()), 1);
  EXPECT_EQ(lib.Init(&e2e::kScanEngineId, sample.c_str()), 1);
  EXPECT_EQ(e2e::Take(lib.SyncScanFileA("/data/a", nullptr)).first, JZ_STATUS_INIT_FAILURE);
  lib.Release(&e2e::kScanEngineId);
}

}  // namespace
